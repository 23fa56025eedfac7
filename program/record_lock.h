#pragma once

#include <sys/types.h>

namespace tillbok {

// A lock on a range of bytes of an open file for as long as it lives: an
// exclusive one while the register writes a record, a shared one while
// another program (the head office's sync) reads records. Each waits for the
// other, so a reader never sees a record half written. The lock belongs to
// the open file description (OFD), not to the process. Where the file
// system has no such locks, nothing is locked and nothing fails: the
// register goes on as without a reader. A range that is empty or starts
// before the file: std::out_of_range; a file not open (or, for kExclusive,
// not open for writing): std::invalid_argument.
class RecordLock {
 public:
  enum Kind { kShared, kExclusive };
  RecordLock(int fd, Kind kind, off_t offset, off_t length);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

 private:
  int fd_;
  off_t offset_;
  off_t length_;
  bool held_;
};

}  // namespace tillbok
