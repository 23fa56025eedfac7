/*
 * Takes a non-blocking exclusive flock on a descriptor of the folder, which the returned
 * FolderLock owns until its destructor closes it.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tillbok {

std::optional<FolderLock> FolderLock::Take(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), folder.string());
  int taken;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    // Saved before the close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw std::system_error(error, std::generic_category(), folder.string());
  }
  return FolderLock(fd);
}

FolderLock::~FolderLock() {
  // A moved-from lock holds -1, so the descriptor is closed once.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tillbok
