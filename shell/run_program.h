#pragma once

#include <filesystem>
#include <string>

#include "console/device.h"

namespace tillbok {

struct ProgramOutcome {
  int status;                      // 0 after a quit, non-zero after a fatal stop or a break
  std::string report;              // the failure the screen reported, if any
  std::string cause = {};          // the file and system error behind it, if any
  std::string cut_off = {};        // the work the stop cut off, if any
  std::string printer_fault = {};  // the last printer fault of the run, if any
};

// Runs the register on `device` with its record files in `data_dir` and its
// screen images in `images_dir` (empty: in `data_dir` too) until it ends.
ProgramOutcome RunProgram(Device& device, const std::filesystem::path& data_dir,
                          const std::filesystem::path& images_dir = {});

// What the terminal is told once the register has ended and the terminal is
// itself again, a line each: the screen's report, its cause, the work it cut
// off, and the last printer fault ("tillbok: the printer failed: LPT1: out
// of paper").
std::string EndNotice(const ProgramOutcome& outcome);

}  // namespace tillbok
