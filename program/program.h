#pragma once

#include <optional>

#include "console/console.h"
#include "program/record_file.h"
#include "program/state.h"

namespace tillbok {

// What every screen works on: the console and the program-wide values.
struct Program {
  Program(Device& device, std::filesystem::path data_dir, std::filesystem::path images_dir = {})
      : console(device, std::move(data_dir), std::move(images_dir)) {}

  Console console;
  State state;
  // The one open record file: opening another (emplace) closes it first.
  std::optional<RecordFile> record_file;
};

// Back to the starting condition: every program-wide value 0 or empty and the
// open record file closed. The screen is left alone. (Printer recovery needs
// no switching off: it answers printer faults only, line by line.)
void ResetState(Program& program);

}  // namespace tillbok
