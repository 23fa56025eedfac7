#include "program/record_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

namespace tillbok {

namespace {

// 0 or the error number of the lock call, waiting for a conflicting lock
// to go and retrying a wait that a signal cut short.
int SetLock(int fd, short type, off_t offset, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  // An OFD lock must say no process: the kernel refuses any other l_pid.
  lock.l_pid = 0;
  const int command = type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW;
  while (::fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Errors that mean this file, or this system, keeps no such locks.
bool NoSuchLocks(int error_number) {
  return error_number == EINVAL || error_number == ENOLCK || error_number == EOPNOTSUPP;
}

}  // namespace

RecordLock::RecordLock(int fd, Kind kind, off_t offset, off_t length)
    : fd_(fd), offset_(offset), length_(length), held_(false) {
  // A length of 0 would lock to the end of the file, however far it grows.
  if (offset < 0 || length <= 0) throw std::out_of_range("a lock outside the file's bytes");
  const int error = SetLock(fd, kind == kShared ? F_RDLCK : F_WRLCK, offset, length);
  if (error == 0) {
    held_ = true;
  } else if (!NoSuchLocks(error)) {
    // EBADF: a file not open, or not open for writing under an exclusive
    // lock.
    throw std::invalid_argument("a lock on a file not open for it");
  }
}

RecordLock::~RecordLock() {
  if (held_) (void)SetLock(fd_, F_UNLCK, offset_, length_);
}

}  // namespace tillbok
