#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "console/console.h"
#include "console/scripted_device.h"
#include "tests/temp_dir.h"

namespace tillbok {

// A console on a scripted device over a fresh folder, for the tests of the
// console's own operations.
class ConsoleFixture : public ::testing::Test {
 protected:
  // A new device with `script` and a new console on it.
  Console& Use(Script script, CalendarDate today = {2026, 12, 23}) {
    device_ = std::make_unique<ScriptedDevice>(std::move(script), today);
    console_ = std::make_unique<Console>(*device_, dir_.path());
    return *console_;
  }
  // The console's own cells (what the device shows is device_->screen()).
  const TextScreen& screen() const { return console_->screen(); }

  TempDir dir_;
  std::unique_ptr<ScriptedDevice> device_;
  std::unique_ptr<Console> console_;
};

}  // namespace tillbok
