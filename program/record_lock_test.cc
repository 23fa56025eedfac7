#include "program/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "console/program_end.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/program_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

// A file opened twice: two open file descriptions, whose locks meet as the
// register's and a reader's do.
class RecordLockTest : public ::testing::Test {
 protected:
  RecordLockTest() {
    const std::string path = (dir_.path() / "RECORDS.REC").string();
    WriteBytes(path, std::string(4096, 'x'));
    first_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    second_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~RecordLockTest() override {
    ::close(first_);
    ::close(second_);
  }

  // The kind of lock on the first file that a lock of `type` on the second
  // would wait for over the range; F_UNLCK when none.
  short Blocking(short type, off_t offset, off_t length) const {
    struct flock probe {};
    probe.l_type = type;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = length;
    EXPECT_EQ(::fcntl(second_, F_OFD_GETLK, &probe), 0);
    return probe.l_type;
  }

  TempDir dir_;
  int first_ = -1;
  int second_ = -1;
};

TEST_F(RecordLockTest, HoldsExactlyItsRangeForItsLifetime) {
  std::optional<RecordLock> lock;
  lock.emplace(first_, RecordLock::kExclusive, 647, 647);
  EXPECT_EQ(Blocking(F_RDLCK, 647, 647), F_WRLCK);
  EXPECT_EQ(Blocking(F_RDLCK, 1293, 1), F_WRLCK) << "its last byte";
  EXPECT_EQ(Blocking(F_WRLCK, 0, 647), F_UNLCK) << "the record before";
  EXPECT_EQ(Blocking(F_WRLCK, 1294, 647), F_UNLCK) << "the record after";
  lock.reset();
  EXPECT_EQ(Blocking(F_WRLCK, 647, 647), F_UNLCK) << "released";
}

TEST_F(RecordLockTest, SharedLocksLetReadersInAndKeepWritersOut) {
  const RecordLock lock(first_, RecordLock::kShared, 0, 4096);
  EXPECT_EQ(Blocking(F_RDLCK, 0, 4096), F_UNLCK);
  EXPECT_EQ(Blocking(F_WRLCK, 100, 1), F_RDLCK);
}

TEST_F(RecordLockTest, RefusesAnEmptyRangeAndAFileNotOpenForIt) {
  EXPECT_THROW(RecordLock(first_, RecordLock::kShared, 0, 0), std::out_of_range)
      << "a length of 0 would lock the whole file";
  EXPECT_THROW(RecordLock(first_, RecordLock::kShared, -1, 10), std::out_of_range);
  const int read_only = ::open((dir_.path() / "RECORDS.REC").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_THROW(RecordLock(read_only, RecordLock::kExclusive, 0, 10), std::invalid_argument);
  ::close(read_only);
  EXPECT_THROW(RecordLock(-1, RecordLock::kShared, 0, 10), std::invalid_argument);
  EXPECT_EQ(Blocking(F_WRLCK, 0, 4096), F_UNLCK) << "nothing left held";
}

// The register's write holds the record's range against readers while it
// writes, and lets go when the write fails and the program stops.
TEST(RecordWriteLockTest, AWriteHoldsItsRecordUntilItEnds) {
  TestProgram test;
  RecordFile& file = test.program.record_file.emplace(test.program.console, kSalesFile);
  const std::string path = (test.dir.path() / kSalesFile.name).string();
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const auto blocking = [reader](off_t offset, off_t length) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = length;
    EXPECT_EQ(::fcntl(reader, F_OFD_GETLK, &probe), 0);
    return probe.l_type;
  };
  // The locks a reader meets during the write: record 1, 2 and 3.
  std::array<short, 3> during{};
  SetRecordWriteFault([&](std::string_view) {
    for (int record = 0; record < 3; ++record) {
      during[record] = blocking(record * kSalesRecordLength, kSalesRecordLength);
    }
    return ENOSPC;
  });
  EXPECT_THROW(file.WriteRecord(2), ProgramEnd);
  SetRecordWriteFault(nullptr);
  EXPECT_EQ(during, (std::array<short, 3>{F_UNLCK, F_WRLCK, F_UNLCK})) << "only record 2 held";
  EXPECT_EQ(blocking(0, 0), F_UNLCK) << "released after the failed write";
  ::close(reader);
}

}  // namespace
}  // namespace tillbok
