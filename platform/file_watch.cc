#include "platform/file_watch.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

namespace tillbok {

namespace {

// How long a file written and not closed must be left alone before it counts
// as rewritten.
constexpr Duration kWriteSettle = std::chrono::milliseconds(20);
// Of the file itself, through whatever name it is written.
constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Of its folder, whose entries say which file the name stands for. Not every
// write to the folder's other files: only their closes and renames wake.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;
}  // namespace

FileWatch::FileWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWatch::Watch(const std::filesystem::path& path) {
  path_ = path;
  name_ = path.filename();
  changed_ = true;
  last_write_.reset();
  if (fd_ < 0) return;
  for (int& watch : {std::ref(folder_), std::ref(file_)}) {
    if (watch >= 0) ::inotify_rm_watch(fd_, watch);
    watch = -1;
  }
  ReadEvents();  // what the old watches left is of no interest
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  folder_ = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
  WatchFile();
  changed_ = true;
}

void FileWatch::WatchFile() {
  // Through a link: the file it names, which may live in another folder.
  const int watch = ::inotify_add_watch(fd_, path_.c_str(), kFileEvents);
  file_sure_ = watch >= 0 || errno == ENOENT;
  if (file_ >= 0 && file_ != watch) ::inotify_rm_watch(fd_, file_);
  file_ = watch;
}

bool FileWatch::TakeChanges() {
  ReadEvents();
  return std::exchange(changed_, false) || !sure();
}

bool FileWatch::Changed() {
  ReadEvents();
  return changed_ || !sure();
}

void FileWatch::ReadEvents() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto& event = *reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      const bool folder = event.wd == folder_;
      // The folder's own events come without a name.
      const bool ours = event.wd == file_ || (folder && (event.len == 0 || name_ == event.name));
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changed_ = true;
      } else if (!ours) {
        continue;
      } else if ((event.mask & IN_IGNORED) != 0) {
        (folder ? folder_ : file_) = -1;
        changed_ = true;
      } else if ((event.mask & (IN_MODIFY | IN_CREATE)) != 0) {
        // Being written: what it holds counts once the writer is done.
        last_write_ = Now();
        if ((event.mask & IN_CREATE) != 0) WatchFile();
      } else {
        changed_ = true;
        if ((event.mask & IN_CLOSE_WRITE) != 0) last_write_.reset();
      }
    }
  }
  if (last_write_ && Now() >= *last_write_ + kWriteSettle) {
    changed_ = true;
    last_write_.reset();
  }
  // The name may stand for another file now.
  if (changed_ && folder_ >= 0) WatchFile();
}

Duration FileWatch::Now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<Duration> FileWatch::WriteSettles() const {
  if (!last_write_) return std::nullopt;
  return *last_write_ + kWriteSettle;
}

}  // namespace tillbok
