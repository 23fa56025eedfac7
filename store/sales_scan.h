#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/positioned_io.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "store/file_access.h"

namespace tillbok {

// The bytes of a field of a stored record, without copying them.
inline std::string_view FieldOf(std::string_view record, Field field) {
  return record.substr(static_cast<std::size_t>(field.offset),
                       static_cast<std::size_t>(field.width));
}

// A sale's ten amounts, decoded once: the seven prices, then SubTotal,
// SalesTax and GrandTotal, with the names the record's fields go by.
inline constexpr int kSaleAmounts = kItemLines + 3;
inline constexpr int kSubTotalAmount = kItemLines;
inline constexpr int kSalesTaxAmount = kItemLines + 1;
inline constexpr int kGrandTotalAmount = kItemLines + 2;
inline constexpr std::array<Field, kSaleAmounts> kAmountFields{
    sales_fields::kItemPrice[0], sales_fields::kItemPrice[1], sales_fields::kItemPrice[2],
    sales_fields::kItemPrice[3], sales_fields::kItemPrice[4], sales_fields::kItemPrice[5],
    sales_fields::kItemPrice[6], sales_fields::kSubTotal,     sales_fields::kSalesTax,
    sales_fields::kGrandTotal};
extern const std::array<std::string_view, kSaleAmounts> kAmountNames;
inline std::array<double, kSaleAmounts> DecodeAmounts(std::string_view record) {
  std::array<double, kSaleAmounts> amounts;
  for (int i = 0; i < kSaleAmounts; ++i) amounts[i] = DecodeReal(FieldOf(record, kAmountFields[i]));
  return amounts;
}

// How SALES.REC is made up.
struct SalesFileEnd {
  std::uint64_t size = 0;
  // Whole records from sale 1 to kHighestSale, the ones a scan visits.
  int records = 0;
  // Whole records past sale kHighestSale, which the register never reads.
  std::uint64_t records_past_highest = 0;
  // Bytes of a last record that is not whole: 0 when the file ends whole.
  std::uint64_t torn_bytes = 0;
};

// The make-up of the open SALES.REC by its size, a torn end measured under
// a shared lock on the record it falls in: a save appending a sale holds
// that record's bytes until they are all written, so a tail still torn
// under the lock is a save cut off, not one at work. Throws ToolError.
SalesFileEnd MeasureSales(int sales_file);

// Reads the records of the open SALES.REC from sale `first` into `into`, a
// whole number of records, under a shared lock on just those bytes. The
// register's write of a record holds an exclusive lock on its bytes, so
// each waits for the other and no record read is half written. The count
// read falls short only where the file ends. Throws ToolError.
std::size_t ReadSalesBlock(int sales_file, std::span<char> into, int first);
// The same read at a byte offset, giving what ReadAt gives
// (program/positioned_io.h): the register's walk over its open SALES.REC
// (RecordFile::ReadRecords) reads its blocks through this too.
IoResult ReadSalesLocked(int sales_file, std::span<char> into, off_t offset);

// The owner's words' notes on what a read of SALES.REC left out: a torn
// last record, records past sale kHighestSale. None for a file that ends
// whole within them.
std::vector<std::string> SalesEndNotes(const SalesFileEnd& end);

// Records per read of a scan: large enough that reads and locks cost
// little, small enough to stay in the processor's cache while they are
// worked on, and the register's save of a sale waits at most for the read
// of this many.
inline constexpr int kRecordsPerRead = 128;

// Calls `visit(number, record)` with the number and 647 bytes of each
// whole record of the open SALES.REC from sale `first` to sale `last`, free
// ones included, reading kRecordsPerRead at a time through ReadSalesBlock.
// Returns the bytes read past the last whole record where the file ended
// short of `last` (cut short meanwhile), else 0. Throws ToolError when a
// read fails.
template <typename Visit>
std::uint64_t ScanSaleRange(int sales_file, int first, int last, Visit&& visit) {
  const std::size_t room = static_cast<std::size_t>(kRecordsPerRead) * kSalesRecordLength;
  const auto chunk = std::make_unique_for_overwrite<char[]>(room);
  for (int start = first; start <= last; start += kRecordsPerRead) {
    const int count = std::min(kRecordsPerRead, last - start + 1);
    const std::size_t length = static_cast<std::size_t>(count) * kSalesRecordLength;
    const std::size_t got = ReadSalesBlock(sales_file, std::span(chunk.get(), length), start);
    const int whole = static_cast<int>(got / kSalesRecordLength);
    for (int i = 0; i < whole; ++i) {
      visit(start + i,
            std::string_view(chunk.get() + static_cast<std::size_t>(i) * kSalesRecordLength,
                             kSalesRecordLength));
    }
    if (got < length) return got % kSalesRecordLength;
  }
  return 0;
}

// The one read of SALES.REC by the owner's words and the sync: every sale
// from 1 to kHighestSale, with the file's make-up. What lies past the size
// measured first was saved after the scan began and is left to the next;
// a file cut short meanwhile ends the scan where it ends, its make-up then
// as found there.
template <typename Visit>
SalesFileEnd ScanSales(int sales_file, Visit&& visit) {
  SalesFileEnd end = MeasureSales(sales_file);
  int visited = 0;
  const std::uint64_t short_by =
      ScanSaleRange(sales_file, 1, end.records, [&](int number, std::string_view record) {
        visited = number;
        visit(number, record);
      });
  if (visited < end.records) {
    end.records = visited;
    end.torn_bytes = short_by;
    end.records_past_highest = 0;
  }
  return end;
}

}  // namespace tillbok
