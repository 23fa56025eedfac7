#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tillbok {

// What a file holds: its size and a 64-bit digest of its bytes that does
// not depend on where its holes lie, so a copy with other holes digests
// the same. For telling a copy that reads back wrong, or a file that
// changed meanwhile, from one that did not: not proof against a forger.
struct FileContent {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;

  bool operator==(const FileContent&) const = default;
};

// Reads the open file `fd` a block at a time, passing over its holes.
// Throws ToolError naming `what`.
FileContent ContentOf(int fd, std::string_view what);

// Copies the open file `from` into a new file `name` of the open folder
// `to` a block at a time, so no more than a block is ever held however big
// it is, and its holes stay holes; gives the copy `mode` and flushes it.
// Returns the content it read. Throws ToolError naming `from_shown` for a
// failed read and `shown` for a failed write.
FileContent CopyFile(int from, std::string_view from_shown, int to, const std::string& name,
                     mode_t mode, std::string_view shown);

}  // namespace tillbok
