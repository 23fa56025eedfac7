/*
 * Checks that MenuReload replaces stale state with what four small record files hold, and leaves
 * no file open behind it.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "console/scripted_device.h"
#include "program/record_file.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

TEST(MenuReloadTest, ReadsTheSettingsAndFiguresBackOverWhateverWasInMemory) {
  TempDir dir;
  WriteBytes(dir.path() / "TAX.REC", EncodeReal(0.08) + std::string(8, ' '));
  WriteBytes(dir.path() / "CONAME.REC", "Short Name");
  WriteBytes(dir.path() / "EXEMPT1.REC", EncodeReal(12.5) + "    ");
  WriteBytes(dir.path() / "LASTDOLL.REC", EncodeReal(10.8) + "    " + EncodeSingle(7) + " ");
  // An empty script is enough, since MenuReload waits for no key.
  ScriptedDevice device{Script()};
  Program program(device, dir.path());
  // Leftovers that differ from the files and from a fresh state, so a value that was not replaced
  // shows up.
  program.state.TaxRate = 0.5;
  program.state.DaySaleCount = 3;
  program.state.EntryMode = "C";
  program.state.EntryForm.CustomerName = "LEFT OVER";

  MenuReload(program);

  const State& state = program.state;
  EXPECT_EQ(state.TaxRate, 0.08);
  // The file holds 10 bytes of a 74-byte field; the 64 missing ones read as NUL, not as blanks.
  EXPECT_EQ(state.CompanyName, "Short Name" + std::string(64, '\0'));
  EXPECT_EQ(state.ExemptTotal, 12.5);
  EXPECT_EQ(state.LastSavedAmount, 10.8);
  EXPECT_EQ(state.LastSavedSale, 7);
  EXPECT_EQ(state.AlteredSale, kNoAlteredSale);
  EXPECT_EQ(state.CurrentSale, 0);
  EXPECT_EQ(state.DaySaleCount, 0) << "the day totals are not reread here";
  EXPECT_EQ(state.EntryMode, "");
  EXPECT_EQ(state.EntryForm.CustomerName, "");
  EXPECT_FALSE(program.record_file.has_value());
  EXPECT_TRUE(device.caps_lock());
}

}  // namespace
}  // namespace tillbok
