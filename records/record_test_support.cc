/*
 * Helpers that let a test watch a program stop: the script supplies a key, the action runs until
 * an exception ends it, and the report is then read off the text screen.
 */
#include "records/record_test_support.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "console/program_end.h"

namespace tillbok {

Script OneLateKey() { return std::move(Script().KeyAfterTheReport()); }

std::string FatalMessage(Program& program, const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    if (end.status != kExitFatal) return "<exit status " + std::to_string(end.status) + ">";
    const TextScreen& screen = program.console.screen();
    for (int row = 1; row <= kRows; ++row) {
      const std::string line = screen.TextAt(row, 1, kColumns);
      // The marker follows the message on the same row, so the text before it is the message
      // alone.
      if (const auto at = line.find(" in line 0 of module TILLBOK "); at != std::string::npos) {
        return line.substr(0, at);
      }
    }
    return "<no report on the screen>";
  } catch (const ScriptEnded&) {
    return "<waited for a key>";
  }
  return "<no stop>";
}

// Blanks split the pairs, so "00 29 40" gives three bytes, the zero byte included.
std::string Bytes(std::string_view hex) {
  std::string bytes;
  std::istringstream in{std::string(hex)};
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::strtol(pair.c_str(), nullptr, 16));
  return bytes;
}

}  // namespace tillbok
