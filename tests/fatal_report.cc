#include "tests/fatal_report.h"

#include "console/program_end.h"
#include "console/scripted_device.h"

namespace tillbok {

namespace {

// What every report holds between the message and the address.
constexpr std::string_view kReportMiddle = " in line 0 of module TILLBOK ";

}  // namespace

std::string ReportStart(std::string_view message) {
  return std::string(message) + std::string(kReportMiddle) + " at address ";
}

std::string ReportLine(const TextScreen& screen) {
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = screen.TextAt(row, 1, kColumns);
    if (text.find(kReportMiddle) != std::string::npos) return text;
  }
  return "<no report>";
}

std::string FatalMessage(Program& program, const std::function<void()>& action,
                         std::string* cause) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    if (end.status != kExitFatal) return "<exit status " + std::to_string(end.status) + ">";
    if (cause != nullptr) *cause = end.cause;
    const std::string line = ReportLine(program.console.screen());
    const auto at = line.find(kReportMiddle);
    return at == std::string::npos ? "<no report on the screen>" : line.substr(0, at);
  } catch (const ScriptEnded&) {
    return "<waited for a key>";
  }
  return "<no stop>";
}

}  // namespace tillbok
