#include <cstdio>
#include <exception>

#include "console/terminal_device.h"
#include "shell/run_program.h"

// The register works in the current folder: its screen images and record
// files are there, and so is the printer LPT1.
int main() {
  tillbok::ProgramOutcome outcome;
  try {
    const auto terminal = tillbok::OpenTerminalDevice(".");
    outcome = tillbok::RunProgram(*terminal, ".");
  } catch (const std::exception& failure) {
    // The terminal is restored by now; say why the register could not go on.
    std::fprintf(stderr, "tillbok: %s\n", failure.what());
    return 1;
  }
  // The report vanished with the register's screen: tell it once more.
  if (!outcome.report.empty()) std::fprintf(stderr, "tillbok: %s\n", outcome.report.c_str());
  return outcome.status;
}
