#include "store/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "program/record_lock.h"
#include "store/file_access.h"

namespace tillbok {
namespace {

constexpr off_t kBlock = 64 * 1024;

// FNV-1a, 64 bits.
class Digest {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
  }
  void Add(std::uint64_t number) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(number >> (8 * i));
    Add(std::string_view(bytes, sizeof bytes));
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325u;
};

// Calls `visit` with each block of the file's first `size` bytes, at a
// multiple of kBlock, that holds anything but zeros, in order, each read
// under a shared lock on its bytes. A block
// in a hole is never read; where the file system cannot tell its holes
// every block is.
void ForEachBlock(int fd, off_t size, std::string_view what,
                  const std::function<void(off_t at, std::string_view bytes)>& visit) {
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  for (off_t at = 0; at < size; at += kBlock) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole to the end
    if (data < 0 && errno != EINVAL) ThrowError(what, errno);
    if (data >= at + kBlock) {
      at = data / kBlock * kBlock - kBlock;  // on to the block the data is in
      continue;
    }
    const auto length = static_cast<std::size_t>(std::min(kBlock, size - at));
    std::size_t got = 0;
    {
      // As every reader of a record file: a record being written is waited
      // for, never copied half old and half new.
      const RecordLock lock(fd, RecordLock::kShared, at, static_cast<off_t>(length));
      got = ReadAt(fd, block.get(), length, at, what);
    }
    const std::string_view bytes(block.get(), got);
    if (std::ranges::any_of(bytes, [](char c) { return c != '\0'; })) visit(at, bytes);
    if (got < length) break;  // cut short meanwhile
  }
}

}  // namespace

FileContent ContentOf(int fd, std::string_view what) {
  const off_t size = FileSize(fd, what);
  Digest digest;
  ForEachBlock(fd, size, what, [&](off_t at, std::string_view bytes) {
    digest.Add(static_cast<std::uint64_t>(at));
    digest.Add(bytes);
  });
  digest.Add(static_cast<std::uint64_t>(size));
  return {static_cast<std::uint64_t>(size), digest.value()};
}

FileContent CopyFile(int from, std::string_view from_shown, int to, const std::string& name,
                     mode_t mode, std::string_view shown) {
  const off_t size = FileSize(from, from_shown);
  const FileHandle copy = CreateNewFile(to, name);
  Digest digest;
  ForEachBlock(from, size, from_shown, [&](off_t at, std::string_view bytes) {
    digest.Add(static_cast<std::uint64_t>(at));
    digest.Add(bytes);
    WriteAt(copy.get(), bytes, at, shown);
  });
  digest.Add(static_cast<std::uint64_t>(size));
  if (::ftruncate(copy.get(), size) != 0) ThrowError(shown, errno);
  if (::fchmod(copy.get(), mode) != 0) ThrowError(shown, errno);
  FlushToDisk(copy.get(), shown);
  return {static_cast<std::uint64_t>(size), digest.value()};
}

}  // namespace tillbok
