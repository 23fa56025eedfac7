#pragma once

#include <filesystem>
#include <string>

#include "console/device.h"

namespace tillbok {

struct ProgramOutcome {
  int status;          // 0 after a quit, non-zero after a fatal stop or a break
  std::string report;  // the failure the screen reported, if any
};

// Runs the register on `device` with its record files in `data_dir` and its
// screen images in `images_dir` (empty: in `data_dir` too) until it ends.
ProgramOutcome RunProgram(Device& device, const std::filesystem::path& data_dir,
                          const std::filesystem::path& images_dir = {});

}  // namespace tillbok
