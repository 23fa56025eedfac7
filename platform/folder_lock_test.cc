/*
 * Checks that one process shuts another out of the folder, and that the claim ends with its
 * holder.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <system_error>

#include "tests/child_process.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

TEST(FolderLockTest, OneHolderAtATimeAcrossProcesses) {
  TempDir shop;
  const auto try_in_child = [&] {
    // Take opens the folder anew, so its flock competes with the parent's instead of sharing it.
    return InChild([&] { return FolderLock::Take(shop.path()) ? "taken" : "refused"; });
  };
  {
    // The inner block ends this hold before the second try.
    const std::optional<FolderLock> held = FolderLock::Take(shop.path());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(try_in_child(), "refused");
  }
  EXPECT_EQ(try_in_child(), "taken") << "released when its holder goes";
  EXPECT_TRUE(std::filesystem::is_empty(shop.path())) << "no file is added to the folder";
  EXPECT_THROW(FolderLock::Take(shop.path() / "missing"), std::system_error);
}

}  // namespace
}  // namespace tillbok
