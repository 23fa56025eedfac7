// One register at a time in a shop folder.

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>

#include "platform/folder_lock.h"
#include "store/restore_marker.h"
#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace tillbok {
namespace {

TEST(FolderTest, SecondRegisterInTheSameFolderIsRefusedBeforeItTouchesAFile) {
  TempDir shop;
  CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  PtySession first(TILLBOK_PROGRAM, shop.path());
  ASSERT_TRUE(first.WaitForText(1, 1, "╔"));
  PtySession second(TILLBOK_PROGRAM, shop.path());
  const std::optional<int> status = second.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  EXPECT_TRUE(second.ScreenContains("a register is already running in this folder"));
  EXPECT_FALSE(second.alternate_screen()) << "the terminal is never taken over";
  // The first runs on; once it has quit, a register starts there again.
  first.Type("1");
  ASSERT_TRUE(first.WaitForText(2, 69, "Main Menu"));
  first.Type("q");  // "Q" under the register's Caps Lock
  ASSERT_TRUE(first.WaitForExit().has_value());
  PtySession third(TILLBOK_PROGRAM, shop.path());
  EXPECT_TRUE(third.WaitForText(1, 1, "╔")) << third.TextFrom(1) << "|" << third.TextFrom(2);
}

// An owner's word at work names itself, so the clerk knows what to wait for.
TEST(FolderTest, RegisterRefusedWhileABackupRunsSaysSo) {
  TempDir shop;
  CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  const std::optional<FolderLock> backup = FolderLock::Take(shop.path(), FolderUse::kBackup);
  ASSERT_TRUE(backup.has_value());
  PtySession refused(TILLBOK_PROGRAM, shop.path());
  const std::optional<int> status = refused.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  EXPECT_TRUE(refused.ScreenContains("a backup is running in this folder")) << refused.TextFrom(1);
}

// A restore cut off part-way leaves its note: the register refuses to start
// on the half-restored files, names the restores that mend them, and leaves
// the terminal and every file as they were.
TEST(FolderTest, RegisterRefusesAShopWhoseRestoreWasCutOff) {
  TempDir shop;
  TempDir backup;
  CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  RestoreMarker marker;
  marker.backup = backup.path();
  marker.replaced = "replaced-2026-12-25-120000";
  marker.staging = "restoring-2026-12-25-120000";
  marker.moved = {"SALES.REC"};
  marker.placed = {"SALES.REC"};
  WriteRestoreMarker(shop.path(), marker);
  PtySession refused(TILLBOK_PROGRAM, shop.path());
  const std::optional<int> status = refused.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  EXPECT_TRUE(refused.ScreenContains("a restore from")) << refused.TextFrom(1);
  EXPECT_TRUE(refused.ScreenContains("tillbok restore")) << refused.TextFrom(1);
  EXPECT_FALSE(refused.alternate_screen()) << "the terminal is never taken over";
  EXPECT_FALSE(std::filesystem::exists(shop.path() / "SALES.REC")) << "no record file is made";
}

}  // namespace
}  // namespace tillbok
