#include "program/positioned_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/flush_watch.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

// Both conventions rest on this one: a short count only at the end of the
// file, and a failure as an error number, never thrown and never a stop.
TEST(PositionedIoTest, ReadsAreShortOnlyAtTheEndAndFailuresAreErrorNumbers) {
  TempDir dir;
  const std::string path = (dir.path() / "F").string();
  WriteBytes(path, "ABCDEFG");
  const int reading = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int writing = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ASSERT_GE(writing, 0);
  static const struct {
    const char* name;
    bool write_only;
    off_t offset;
    std::size_t length;
    std::string_view got;
    int error;
  } kCases[] = {
      {"inside the file", false, 1, 3, "BCD", 0},
      {"across its end", false, 5, 5, "FG", 0},
      {"past its end", false, 9, 5, "", 0},
      {"a descriptor that cannot read", true, 0, 5, "", EBADF},
  };
  for (const auto& c : kCases) {
    // Bytes the read did not fill stay '#', so a `count` that is too high shows up in the
    // comparison. Five bytes asked at offset 5 of 7 give "FG" and a count of 2.
    std::string bytes(c.length, '#');
    const IoResult read = ReadAt(c.write_only ? writing : reading, bytes, c.offset);
    EXPECT_EQ(bytes.substr(0, read.count), c.got) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
  }

  EXPECT_EQ(WriteAt(reading, "xy", 0).error, EBADF);
  // Offset 9 is two past the end: bytes 7 and 8 become zeros and the file is 11 bytes long.
  const IoResult written = WriteAt(writing, "xy", 9);
  EXPECT_EQ(written.count, 2u);
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(ReadBytes(path), std::string("ABCDEFG\0\0xy", 11)) << "a hole of zeros before";

  EXPECT_EQ(FlushToDisk(writing), 0);
  // fsync on a pipe fails with EINVAL, the one error FlushToDisk turns into 0.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(FlushToDisk(pipe_ends[0]), 0) << "nothing held back to flush";
  EXPECT_EQ(FlushToDisk(-1), EBADF);
  for (const int fd : {reading, writing, pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

// The tests' one view of what reaches the disk: each flush seen by the name
// of its file, a chosen file's flushes failed without flushing, and the
// plain flush back once the watch goes.
TEST(PositionedIoTest, TheFlushHookSeesEveryFlushAndFailsTheChosenFile) {
  TempDir dir;
  WriteBytes(dir.path() / "A", "a");
  WriteBytes(dir.path() / "B", "b");
  const int a = ::open((dir.path() / "A").c_str(), O_WRONLY | O_CLOEXEC);
  const int b = ::open((dir.path() / "B").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  {
    FlushWatch watch("B", ENOSPC);
    EXPECT_EQ(FlushToDisk(a), 0);
    EXPECT_EQ(FlushToDisk(b), ENOSPC);
    EXPECT_EQ(FlushToDisk(-1), EBADF) << "the system's own failure still told";
    EXPECT_EQ(watch.flushed(), (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(watch.Count("B"), 1);
  }
  EXPECT_EQ(FlushToDisk(b), 0) << "the hook unset with the watch";
  ::close(a);
  ::close(b);
}

}  // namespace
}  // namespace tillbok
