// One register at a time in a shop folder.

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>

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

}  // namespace
}  // namespace tillbok
