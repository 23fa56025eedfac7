#include "platform/folder_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tillbok {
namespace {

constexpr FolderUse kUses[] = {FolderUse::kRegister, FolderUse::kBackup, FolderUse::kRestore,
                               FolderUse::kRepair};

// The holder says what it is by a shared record lock on one byte of the
// folder, the byte of its use: like the folder's own lock it goes with
// the process, and another process can ask for it without taking it.
struct flock UseByte(FolderUse use, short type) {
  struct flock byte {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(use);
  byte.l_len = 1;
  return byte;
}

}  // namespace

std::string_view FolderUseName(FolderUse use) {
  switch (use) {
    case FolderUse::kRegister:
      return "register";
    case FolderUse::kBackup:
      return "backup";
    case FolderUse::kRestore:
      return "restore";
    case FolderUse::kRepair:
      return "repair";
  }
  return "register";
}

std::optional<FolderLock> FolderLock::Take(const std::filesystem::path& folder, FolderUse use) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), folder.string());
  int taken;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw std::system_error(error, std::generic_category(), folder.string());
  }
  // Only a holder says what it is, so a refused one never names another
  // refused one. Where it cannot be said the lock holds all the same.
  struct flock byte = UseByte(use, F_RDLCK);
  ::fcntl(fd, F_OFD_SETLK, &byte);
  return FolderLock(fd);
}

std::optional<FolderUse> FolderLock::Holder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FolderUse> holder;
  for (const FolderUse use : kUses) {
    struct flock byte = UseByte(use, F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &byte) == 0 && byte.l_type != F_UNLCK) {
      holder = use;
      break;
    }
  }
  ::close(fd);
  return holder;
}

FolderLock::~FolderLock() {
  // A moved-from lock holds -1, so the descriptor is closed once.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tillbok
