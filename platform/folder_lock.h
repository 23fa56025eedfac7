#pragma once

#include <filesystem>
#include <optional>

namespace tillbok {

// The register's claim on its shop folder for as long as it runs: one register
// (or backup) at a time, so that two can never hand out the same sale number.
// The lock is on the folder itself, so no file is added to it, and it goes
// with the process however that ends.
class FolderLock {
 public:
  // Takes the lock, or nothing when another process holds it. Throws
  // std::system_error when the folder cannot be opened at all.
  static std::optional<FolderLock> Take(const std::filesystem::path& folder);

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
