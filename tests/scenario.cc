/*
 * Runs the program on a scripted device in a folder filled with copies of the built screens, and
 * reads the built originals, not those copies, when a test compares cells.
 */
#include "tests/scenario.h"

#include "console/screen_image.h"
#include "shell/run_program.h"

namespace tillbok {

Scenario::Scenario() {
  for (const auto& image : std::filesystem::directory_iterator(TILLBOK_SCREENS_DIR)) {
    if (!image.is_regular_file()) continue;
    std::filesystem::copy_file(image.path(), dir() / image.path().filename());
  }
}

std::optional<int> Scenario::Run(Script script) {
  // Kept as a member so that its screen and printout can still be read after the run, until the
  // next Run replaces it.
  device_ = std::make_unique<ScriptedDevice>(std::move(script));
  // A run that leaves by ScriptEnded skips the assignments below, so without this the previous
  // run's texts would remain.
  report_.clear();
  end_notice_.clear();
  try {
    const ProgramOutcome outcome = RunProgram(*device_, dir());
    report_ = outcome.report;
    end_notice_ = EndNotice(outcome);
    return outcome.status;
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

std::string BuiltImage(std::string_view name) {
  return ReadBytes(std::filesystem::path(TILLBOK_SCREENS_DIR) / name);
}

std::string ImageText(std::string_view image, int row, int column, int length) {
  // With the header cut off, CellOffset indexes the cells directly; it gives a cell's character,
  // and the colour byte after it is skipped.
  const std::string cells = BuiltImage(image).substr(kImageHeaderBytes);
  std::string text;
  for (int c = column; c < column + length; ++c) text += cells[CellOffset(row, c)];
  return text;
}

bool ShowsImage(const TextScreen& screen, std::string_view image) {
  const auto memory = screen.memory();
  return std::string(memory.begin(), memory.end()) ==
         BuiltImage(image).substr(kImageHeaderBytes, kScreenBytes);
}

}  // namespace tillbok
