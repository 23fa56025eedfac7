#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "console/device.h"

namespace tillbok {

// Tells when one file may have changed, through inotify on the file and on its
// folder: written (once the writer has closed it, or has written nothing more
// for a moment, so a file half rewritten is not taken for the new one),
// removed, renamed, renamed over, made again or given other permissions.
class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches `path` in place of the file watched before; it counts as changed.
  void Watch(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }
  // Readable when something may have happened: poll it, then TakeChanges.
  int descriptor() const { return fd_; }
  // True when the file may have changed since the last call, and always while
  // the watch cannot tell (no inotify, or a folder that cannot be watched).
  bool TakeChanges();
  // As TakeChanges, but the change is still there for the next call.
  bool Changed();
  bool sure() const { return fd_ >= 0 && folder_ >= 0 && file_sure_; }
  // When a write still going on will count as finished, if one is, on the
  // clock of Now.
  std::optional<Duration> WriteSettles() const;
  // The steady clock the watch times writes by.
  static Duration Now();

 private:
  void WatchFile();
  void ReadEvents();

  int fd_ = -1;
  std::filesystem::path path_;
  std::string name_;
  int folder_ = -1;
  int file_ = -1;
  // The file is watched, or is missing and its folder watched for it.
  bool file_sure_ = false;
  bool changed_ = false;
  std::optional<Duration> last_write_;
};

}  // namespace tillbok
