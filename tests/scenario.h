#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "console/scripted_device.h"
#include "tests/temp_dir.h"

namespace tillbok {

// Enter, as a script types it.
inline const std::string kEnter = "\r";

// True when `screen` holds exactly the cells of the built image, from the
// top-left cell.
bool ShowsImage(const TextScreen& screen, std::string_view image);

// A whole run of the register on the scripted device, in a fresh folder that
// holds the built screen images and nothing else.
class Scenario : public ::testing::Test {
 protected:
  Scenario();

  // Runs the program until it ends (its exit status) or waits for a key the
  // script does not have (nothing).
  std::optional<int> Run(Script script);

  ScriptedDevice& device() { return *device_; }
  // The failure report the last run ended with, to be told after the screen
  // is gone; empty after a quit.
  const std::string& report() const { return report_; }
  // What the terminal was told after the last run ended (EndNotice).
  const std::string& end_notice() const { return end_notice_; }
  // What the user saw last.
  const TextScreen& screen() const { return device_->screen(); }
  std::string Text(int row, int column, int length) const {
    return screen().TextAt(row, column, length);
  }
  std::uint8_t AttributeAt(int row, int column) const { return screen().AttributeAt(row, column); }
  // True when the screen holds exactly the built image's cells.
  bool ShowsImage(std::string_view image) const { return tillbok::ShowsImage(screen(), image); }

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path File(std::string_view name) const { return dir() / name; }

 private:
  TempDir dir_;
  std::unique_ptr<ScriptedDevice> device_;
  std::string report_;
  std::string end_notice_;
};

// The bytes of a built screen image.
std::string BuiltImage(std::string_view name);
// The characters of a built image's row from `column` on.
std::string ImageText(std::string_view image, int row, int column, int length);

}  // namespace tillbok
