/*
 * Measures SALES.REC by its size and reads its records under shared locks. MeasureSales splits the
 * size into whole records, records past the highest sale and a torn tail; ReadSalesBlock turns a
 * sale number into a byte offset and reads through ReadSalesLocked; SalesEndNotes puts into words
 * what the measuring left out.
 */
#include "store/sales_scan.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "program/record_lock.h"
#include "store/file_access.h"

namespace tillbok {
using namespace sales_fields;

namespace {

// The make-up by the size alone.
SalesFileEnd MeasureSize(int sales_file) {
  struct stat status;
  if (::fstat(sales_file, &status) != 0) ThrowError(kSalesFile.name, errno);
  SalesFileEnd end;
  end.size = static_cast<std::uint64_t>(status.st_size);
  // With records of 647 bytes, a file of 1300 bytes has 2 whole records and 6 torn bytes.
  const std::uint64_t whole = end.size / kSalesRecordLength;
  end.torn_bytes = end.size % kSalesRecordLength;
  // The cap is applied before the cast, so the count of a huge file cannot overflow the int.
  end.records = static_cast<int>(std::min<std::uint64_t>(whole, kHighestSale));
  end.records_past_highest = whole - static_cast<std::uint64_t>(end.records);
  return end;
}

}  // namespace

const std::array<std::string_view, kSaleAmounts> kAmountNames{
    "ItemPrice1", "ItemPrice2", "ItemPrice3", "ItemPrice4", "ItemPrice5",
    "ItemPrice6", "ItemPrice7", "SubTotal",   "SalesTax",   "GrandTotal"};

SalesFileEnd MeasureSales(int sales_file) {
  SalesFileEnd end = MeasureSize(sales_file);
  // Each new look follows a save that began meanwhile; saves are a clerk's
  // few a minute, so a few looks settle it.
  for (int look = 0; look < 4 && end.torn_bytes != 0; ++look) {
    const std::uint64_t tail = end.size - end.torn_bytes;
    {
      const RecordLock lock(sales_file, RecordLock::kShared, static_cast<off_t>(tail),
                            kSalesRecordLength);
      end = MeasureSize(sales_file);
    }
    // The same tail means the record is still torn under the lock, so the result stands. A save
    // that finished moves the tail on by a record, and the loop's own test then sees whether a
    // newer one is torn.
    if (end.size - end.torn_bytes == tail) break;
  }
  return end;
}

IoResult ReadSalesLocked(int sales_file, std::span<char> into, off_t offset) {
  // Leaves before a lock of zero length is asked for; in POSIX record locks that length reaches to
  // the end of the file.
  if (into.empty()) return {};
  const RecordLock lock(sales_file, RecordLock::kShared, offset, static_cast<off_t>(into.size()));
  return ReadAt(sales_file, into, offset);
}

std::size_t ReadSalesBlock(int sales_file, std::span<char> into, int first) {
  // Sales count from 1, so sale 3 starts at byte 2 * 647 = 1294.
  const IoResult read =
      ReadSalesLocked(sales_file, into, static_cast<off_t>(first - 1) * kSalesRecordLength);
  if (read.error != 0) ThrowError(kSalesFile.name, read.error);
  return read.count;
}

std::vector<std::string> SalesEndNotes(const SalesFileEnd& end) {
  std::vector<std::string> notes;
  const std::string file(kSalesFile.name);
  if (end.torn_bytes != 0) {
    notes.push_back(file + ": the last record is torn (" + std::to_string(end.torn_bytes) +
                    " of its " + std::to_string(kSalesRecordLength) + " bytes), left out");
  }
  if (end.records_past_highest != 0) {
    notes.push_back(file + ": " + std::to_string(end.records_past_highest) + " records past sale " +
                    std::to_string(kHighestSale) + ", left out");
  }
  return notes;
}

}  // namespace tillbok
