#pragma once

#include <filesystem>

#include "console/device.h"

namespace tillbok {

// Runs the register on `device` with its files in `data_dir` until it ends;
// returns the exit status (0 after a quit, non-zero after a fatal stop).
int RunProgram(Device& device, const std::filesystem::path& data_dir);

}  // namespace tillbok
