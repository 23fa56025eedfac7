#pragma once

#include <functional>
#include <string>

#include "console/scripted_device.h"
#include "shell/program.h"
#include "tests/temp_dir.h"

namespace tillbok {

// A program in a fresh folder on a scripted device whose one key comes after
// a fatal stop's closing delay (keys typed ahead are thrown away), so a fatal
// stop ends the run with its exit status.
Script OneLateKey();

struct TestProgram {
  TestProgram() : device(OneLateKey()), program(device, dir.path()) {}

  TempDir dir;
  ScriptedDevice device;
  Program program;
};

// Runs `action`, which should end the program through FatalStop, and returns
// the failure message of the report on the screen; otherwise a text in angle
// brackets saying how it ended. Uses no test assertions, so a forked child
// may call it.
std::string FatalMessage(Program& program, const std::function<void()>& action);

// The bytes written in hexadecimal pairs, "00 29 40".
std::string Bytes(std::string_view hex);

}  // namespace tillbok
