/*
 * Reads and writes single sales as decoded records, and walks over many sales as plain bytes.
 * WalkSales holds one block of records at a time, so the bytes given to `stop` can be relied on
 * only during that call.
 */
#include "records/sales_file.h"

#include <algorithm>
#include <stdexcept>

#include "program/record_io.h"
#include "store/sales_scan.h"

namespace tillbok {

namespace {

// Sales read at a time by a walk: one read instead of hundreds.
constexpr int kWalkBlock = 512;

}  // namespace

SalesRecord ReadSale(Program& program, int number) {
  return DecodeSale(ReadRecordOf(program, kSalesFile, number));
}

void WriteSale(Program& program, int number, const SalesRecord& sale) {
  WriteRecordOf(program, kSalesFile, EncodeSale(sale), number);
}

int WalkSales(RecordFile& sales, int from, int step,
              const std::function<bool(const WalkedSale&)>& stop) {
  if (step != 1 && step != -1) throw std::invalid_argument("a walk steps by 1 or -1");
  if (sales.format().length != kSalesRecordLength) {
    throw std::invalid_argument("a walk over a file of other records");
  }
  constexpr auto kLength = static_cast<std::size_t>(kSalesRecordLength);
  int number = from;
  while (number >= 1 && number <= kHighestSale) {
    // The block holding `number` and the sales beyond it in the walk's way.
    const int first = step > 0 ? number : std::max(1, number - kWalkBlock + 1);
    // A walk back from 1100 reads 589 to 1100, then 77 to 588, then 1 to 76.
    const int last = step > 0 ? std::min(kHighestSale, number + kWalkBlock - 1) : number;
    const RecordBlock block = sales.ReadRecords(first, last - first + 1, ReadSalesLocked);
    for (; number >= first && number <= last; number += step) {
      const auto at = static_cast<std::size_t>(number - first) * kLength;
      // With 511 whole sales and 300 bytes more, `held` is 330917 and the sale at 330617 is torn.
      // A sale with no byte in the file is not torn, just zeros.
      const bool torn = block.held > at && block.held < at + kLength;
      if (stop({number, block.bytes.substr(at, kLength), torn})) return number;
    }
  }
  return number < 1 ? 0 : kHighestSale + 1;
}

}  // namespace tillbok
