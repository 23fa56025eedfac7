#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The make-up of the open SALES.REC by its size. Throws ToolError.
SalesFileEnd MeasureSales(int sales_file);

// Records per read of a scan: large enough that reads cost little, small
// enough to stay in the processor's cache while they are worked on.
inline constexpr int kRecordsPerRead = 128;

// Calls `visit(number, record)` with the number and 647 bytes of each
// whole record of the open SALES.REC from sale `first` to sale `last`, free
// ones included, reading kRecordsPerRead at a time; a file cut short
// meanwhile ends the scan where it ends. Throws ToolError when a read fails.
template <typename Visit>
void ScanSaleRange(int sales_file, int first, int last, Visit&& visit) {
  const std::size_t room = static_cast<std::size_t>(kRecordsPerRead) * kSalesRecordLength;
  const auto chunk = std::make_unique_for_overwrite<char[]>(room);
  for (int start = first; start <= last; start += kRecordsPerRead) {
    const int count = std::min(kRecordsPerRead, last - start + 1);
    const std::size_t length = static_cast<std::size_t>(count) * kSalesRecordLength;
    const off_t offset = static_cast<off_t>(start - 1) * kSalesRecordLength;
    const std::size_t got = ReadAt(sales_file, chunk.get(), length, offset, kSalesFile.name);
    const int whole = static_cast<int>(got / kSalesRecordLength);
    for (int i = 0; i < whole; ++i) {
      visit(start + i,
            std::string_view(chunk.get() + static_cast<std::size_t>(i) * kSalesRecordLength,
                             kSalesRecordLength));
    }
    if (got < length) break;
  }
}

// The same over every sale from 1 to kHighestSale, with the file's make-up.
template <typename Visit>
SalesFileEnd ScanSales(int sales_file, Visit&& visit) {
  const SalesFileEnd end = MeasureSales(sales_file);
  ScanSaleRange(sales_file, 1, end.records, visit);
  return end;
}

}  // namespace tillbok
