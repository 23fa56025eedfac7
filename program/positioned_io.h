#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace tillbok {

// The reads and writes at an offset of every file the program and the
// owner's tools use. None reports anything itself: each gives the error
// number, which the register turns into FatalStop and the owner's tools
// into a ToolError.

// What a read or write did: the bytes it moved, and the error number of the
// call that failed (0 when none did).
struct IoResult {
  std::size_t count = 0;
  int error = 0;
};

// Reads up to `bytes.size()` bytes at `offset`, retrying interrupted calls;
// the count falls short only at the end of the file or on an error.
IoResult ReadAt(int fd, std::span<char> bytes, off_t offset);

// Writes every byte at `offset`, retrying interrupted calls; a write that
// takes nothing fails as ENOSPC (a full disk).
IoResult WriteAt(int fd, std::string_view bytes, off_t offset);

// Flushes a file's bytes, or a folder's names, to the disk: 0 or the error
// number. A file that cannot be flushed (EINVAL) holds nothing back: 0.
int FlushToDisk(int fd);

// For tests of what reaches the disk: while set, called with the descriptor
// before every FlushToDisk; a non-zero error number fails that flush as the
// disk would (nothing is flushed), 0 lets it go on. A test may count the
// flushes with it or fail one. Unset in the register and the owner's tools.
using FlushHook = std::function<int(int fd)>;
void SetFlushHook(FlushHook hook);

}  // namespace tillbok
