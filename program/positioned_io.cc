/*
 * Moves whole spans by looping over pread and pwrite, which leave the descriptor's own file
 * position alone, and sends flushes through one process-wide hook before fsync.
 */
#include "program/positioned_io.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tillbok {

IoResult ReadAt(int fd, std::span<char> bytes, off_t offset) {
  IoResult result;
  while (result.count < bytes.size()) {
    // Each round asks for what is left: after 3 of 5 bytes at offset 10, the next takes 2 at 13.
    const ssize_t n = ::pread(fd, bytes.data() + result.count, bytes.size() - result.count,
                              offset + static_cast<off_t>(result.count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.count += static_cast<std::size_t>(n);
  }
  return result;
}

IoResult WriteAt(int fd, std::string_view bytes, off_t offset) {
  IoResult result;
  while (result.count < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + result.count, bytes.size() - result.count,
                               offset + static_cast<off_t>(result.count));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, and retrying it could loop for ever.
    if (n <= 0) {
      result.error = n < 0 ? errno : ENOSPC;
      break;
    }
    result.count += static_cast<std::size_t>(n);
  }
  return result;
}

namespace {

FlushHook& Hook() {
  static FlushHook hook;
  return hook;
}

}  // namespace

int FlushToDisk(int fd) {
  if (Hook()) {
    if (const int error = Hook()(fd)) return error;
  }
  if (::fsync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

// An empty function unsets the hook, since FlushToDisk tests it before calling.
void SetFlushHook(FlushHook hook) { Hook() = std::move(hook); }

}  // namespace tillbok
