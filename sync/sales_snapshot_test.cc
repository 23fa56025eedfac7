#include "sync/sales_snapshot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "console/scripted_device.h"
#include "program/program.h"
#include "program/record_file.h"
#include "program/record_lock.h"
#include "store/file_access.h"
#include "tests/sales_rewriter.h"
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

// True when some lock on the file waits for another (the kernel lists
// waiters with "->").
bool ALockWaitsOn(const std::filesystem::path& file) {
  struct stat status;
  if (::stat(file.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

// A save appending a sale holds the new record's bytes while it writes
// them: the snapshot waits for the record, and does not call it torn.
TEST(SalesSnapshotTest, ASaleBeingAppendedIsWaitedForNotTakenForTorn) {
  TempDir shop;
  const std::filesystem::path path = shop.path() / kSalesFile.name;
  WriteBytes(path, NumberedRecords(3) + std::string(100, 'D'));
  const FileHandle writer(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(writer.get(), 0);
  std::future<SalesSnapshot> snapshot;
  {
    // The register's write of record 4, a hundred bytes in.
    const RecordLock writing(writer.get(), RecordLock::kExclusive, 3 * kSalesRecordLength,
                             kSalesRecordLength);
    snapshot = std::async(std::launch::async, [&] { return SnapshotOf(shop); });
    while (!ALockWaitsOn(path) &&
           snapshot.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    WriteAt(writer.get(), std::string(kSalesRecordLength, 'D'), 3 * kSalesRecordLength, "sales");
  }
  const SalesSnapshot got = snapshot.get();
  EXPECT_EQ(got.torn_bytes, 0u);
  ASSERT_EQ(got.records(), 4);
  EXPECT_EQ(got.Record(4), std::string(kSalesRecordLength, 'D'));
}

TEST(SalesSnapshotTest, NeverSeesARecordHalfWritten) {
  TempDir shop;
  WriteBytes(shop.path() / kSalesFile.name, std::string(20 * kSalesRecordLength, 'A'));
  std::optional<SalesRewriter> writer(std::in_place, shop.path(),
                                      std::string(kSalesRecordLength, 'A'),
                                      std::string(kSalesRecordLength, 'B'));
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
  const bool writing = writer->Writing();
  writer.reset();
  ASSERT_TRUE(writing) << "the writer ended early";
  EXPECT_EQ(torn, 0) << "records half written, in " << snapshots << " snapshots";
  EXPECT_GT(seen_b, 0) << "the writes were never seen: nothing was tested";
}

}  // namespace
}  // namespace tillbok
