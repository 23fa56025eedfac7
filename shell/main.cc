#include <cstdio>
#include <exception>

#include "console/terminal_device.h"
#include "shell/run_program.h"

// The register works in the current folder: its screen images and record
// files are there, and so is the printer LPT1.
int main() {
  try {
    const auto terminal = tillbok::OpenTerminalDevice(".");
    return tillbok::RunProgram(*terminal, ".");
  } catch (const std::exception& failure) {
    // The terminal is restored by now; say why the register could not go on.
    std::fprintf(stderr, "tillbok: %s\n", failure.what());
    return 1;
  }
}
