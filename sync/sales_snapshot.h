#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program/sales_record.h"

namespace tillbok {

// SALES.REC as it stood, each record whole: read under a shared lock on the
// records being read, which the register's writes wait for (and it for
// them), so no record is ever half old and half new.
struct SalesSnapshot {
  // Whole records from sale 1 on, at most kHighestSale of them.
  std::string bytes;
  // Bytes of a last record that is not whole (a save cut off); not in bytes.
  std::uint64_t torn_bytes = 0;
  // Whole records past sale kHighestSale, which the register never reads.
  std::uint64_t records_past_highest = 0;

  int records() const { return static_cast<int>(bytes.size() / kSalesRecordLength); }
  // Record `number`, 1 to records().
  std::string_view Record(int number) const {
    return std::string_view(bytes).substr(static_cast<std::size_t>(number - 1) * kSalesRecordLength,
                                          kSalesRecordLength);
  }
};

// Reads SALES.REC in the open folder `shop_folder`. Throws ToolError when it
// cannot be opened or read (a missing SALES.REC too).
SalesSnapshot ReadSalesSnapshot(int shop_folder);

}  // namespace tillbok
