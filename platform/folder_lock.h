#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tillbok {

// What holds a shop folder's lock.
enum class FolderUse { kRegister, kBackup, kRestore, kRepair };

// "register", "backup", "restore", "repair".
std::string_view FolderUseName(FolderUse use);

// The claim on a shop folder for as long as a register or an owner's word
// that changes its files runs: one at a time, so that two can never hand
// out the same sale number or move each other's files. The lock is on the
// folder itself, so no file is added to it, and it goes with the process
// however that ends.
class FolderLock {
 public:
  // Takes the lock for `use`, or nothing when another process holds it.
  // Throws std::system_error when the folder cannot be opened at all.
  static std::optional<FolderLock> Take(const std::filesystem::path& folder, FolderUse use);

  // What holds the lock of `folder` now, as its holder said when it took
  // it; nothing when none does, or when that cannot be told (a holder
  // that has not said yet, or a file system without record locks).
  static std::optional<FolderUse> Holder(const std::filesystem::path& folder);

  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tillbok
