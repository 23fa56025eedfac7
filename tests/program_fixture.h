#pragma once

#include <string>
#include <string_view>

#include "console/scripted_device.h"
#include "program/program.h"
#include "tests/fatal_report.h"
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

// The bytes written in hexadecimal pairs, "00 29 40".
std::string Bytes(std::string_view hex);

}  // namespace tillbok
