/*
 * Checks ReadSalesSnapshot on files of known content, then against a second process that writes
 * while it reads. In the second test a forked writer turns two records from all 'A' to all 'B' and
 * back, while the parent takes snapshots for half a second; a record holding both letters would be
 * half written.
 */
#include "sync/sales_snapshot.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/scripted_device.h"
#include "owner/file_access.h"
#include "program/program.h"
#include "program/record_file.h"
#include "tests/program_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

// `count` records, each filled with a byte of its own number, so a record
// read from the wrong place shows.
std::string NumberedRecords(int count) {
  std::string bytes;
  for (int number = 1; number <= count; ++number) {
    // The remainder keeps the byte between '0' and 'o'. Neighbouring records always differ, and a
    // value returns only after 64 records.
    bytes.append(kSalesRecordLength, static_cast<char>('0' + number % 64));
  }
  return bytes;
}

SalesSnapshot SnapshotOf(const TempDir& shop) {
  const FileHandle folder = OpenFolder(shop.path(), true);
  return ReadSalesSnapshot(folder.get());
}

TEST(SalesSnapshotTest, TakesTheWholeRecordsUpToTheHighestSale) {
  static const struct {
    const char* what;
    std::string file;
    int records;
    std::uint64_t torn_bytes;
    std::uint64_t records_past_highest;
  } kCases[] = {
      {"empty", "", 0, 0, 0},
      {"a torn last record", NumberedRecords(3) + std::string(100, 'T'), 3, 100, 0},
      {"records past the highest sale", NumberedRecords(kHighestSale + 2), kHighestSale, 0, 2},
  };
  for (const auto& c : kCases) {
    TempDir shop;
    WriteBytes(shop.path() / kSalesFile.name, c.file);
    const SalesSnapshot snapshot = SnapshotOf(shop);
    EXPECT_EQ(snapshot.records(), c.records) << c.what;
    // Only as much of the file as the snapshot holds is compared; the count checked above settles
    // that this length is right.
    EXPECT_EQ(snapshot.bytes, c.file.substr(0, snapshot.bytes.size())) << c.what;
    EXPECT_EQ(snapshot.torn_bytes, c.torn_bytes) << c.what;
    EXPECT_EQ(snapshot.records_past_highest, c.records_past_highest) << c.what;
  }
}

TEST(SalesSnapshotTest, AMissingSalesFileIsAnErrorNamingIt) {
  TempDir shop;
  try {
    SnapshotOf(shop);
    FAIL() << "no error";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), "SALES.REC: No such file or directory");
  }
}

// Records 7 and 13 each lie across a 4096-byte page boundary, where a read
// and an unlocked write meet half way.
constexpr int kStraddling[] = {7, 13};

// Rewrites the straddling records of the shop's SALES.REC through the
// register's own write, all 'A' then all 'B', until killed.
[[noreturn]] void RewriteForever(const TempDir& shop) {
  ScriptedDevice device(OneLateKey());
  Program program(device, shop.path());
  RecordFile file(program.console, kSalesFile);
  for (;;) {
    for (const char pattern : {'B', 'A'}) {
      file.SetBuffer(std::string(kSalesRecordLength, pattern));
      // At 647 bytes each, record 7 covers bytes 3882 to 4528, across 4096, and record 13 bytes
      // 7764 to 8410, across 8192.
      for (const int number : kStraddling) file.WriteRecord(number);
    }
  }
}

TEST(SalesSnapshotTest, NeverSeesARecordHalfWritten) {
  TempDir shop;
  WriteBytes(shop.path() / kSalesFile.name, std::string(20 * kSalesRecordLength, 'A'));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // No exception may leave this block, or the child would unwind through the test and remove the
    // parent's TempDir.
    try {
      RewriteForever(shop);
    } catch (...) {
    }
    ::_exit(1);
  }
  int snapshots = 0;
  int torn = 0;
  int seen_b = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) {
    const SalesSnapshot snapshot = SnapshotOf(shop);
    ++snapshots;
    for (int number = 1; number <= snapshot.records(); ++number) {
      const std::string_view record = snapshot.Record(number);
      if (record.find_first_not_of(record[0]) != std::string_view::npos) ++torn;
      if (record[0] == 'B') ++seen_b;
    }
  }
  int status = 0;
  // With WNOHANG, waitpid gives 0 only while the child still runs, so this is asked before the
  // kill. The assertion on it comes after the kill, so that a failure leaves no writer behind.
  const bool writing = ::waitpid(writer, &status, WNOHANG) == 0;
  ::kill(writer, SIGKILL);
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(writing) << "the writer ended early";
  EXPECT_EQ(torn, 0) << "records half written, in " << snapshots << " snapshots";
  EXPECT_GT(seen_b, 0) << "the writes were never seen: nothing was tested";
}

}  // namespace
}  // namespace tillbok
