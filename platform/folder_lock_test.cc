/*
 * Checks the folder lock from both sides: the test takes it, and a function run through InChild
 * tries to take it or asks who holds it, handing its answer back as text. Each lock lives in a
 * scope of its own, whose end releases it.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "tests/child_process.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

TEST(FolderLockTest, OneHolderAtATimeAcrossProcesses) {
  TempDir shop;
  const auto try_in_child = [&] {
    return InChild(
        [&] { return FolderLock::Take(shop.path(), FolderUse::kRegister) ? "taken" : "refused"; });
  };
  {
    const std::optional<FolderLock> held = FolderLock::Take(shop.path(), FolderUse::kRegister);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(try_in_child(), "refused");
  }
  EXPECT_EQ(try_in_child(), "taken") << "released when its holder goes";
  EXPECT_TRUE(std::filesystem::is_empty(shop.path())) << "no file is added to the folder";
  // A folder that cannot be opened throws, which sets it apart from the empty result of a lock
  // held elsewhere.
  EXPECT_THROW(FolderLock::Take(shop.path() / "missing", FolderUse::kBackup), std::system_error);
}

TEST(FolderLockTest, AnotherProcessIsToldWhatHoldsIt) {
  TempDir shop;
  const auto holder_in_child = [&] {
    return InChild([&] {
      const std::optional<FolderUse> holder = FolderLock::Holder(shop.path());
      return holder ? std::string(FolderUseName(*holder)) : std::string("none");
    });
  };
  for (const FolderUse use :
       {FolderUse::kRegister, FolderUse::kBackup, FolderUse::kRestore, FolderUse::kRepair}) {
    // Goes at the end of each round; kept longer, it would have the next use refused.
    const std::optional<FolderLock> held = FolderLock::Take(shop.path(), use);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(holder_in_child(), FolderUseName(use));
  }
  EXPECT_EQ(holder_in_child(), "none") << "nothing holds it";
  // Unlike Take, Holder answers nothing for a folder it cannot open.
  EXPECT_FALSE(FolderLock::Holder(shop.path() / "missing"));
}

}  // namespace
}  // namespace tillbok
