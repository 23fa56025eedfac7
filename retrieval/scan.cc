#include "retrieval/scan.h"

#include <algorithm>
#include <string>

#include "program/sales_record.h"

namespace tillbok {

namespace {

// Sales read at a time by a scan.
constexpr int kScanBlock = 512;

}  // namespace

void ReadIntoBuffer(Program& program, int number) {
  if (number > kHighestSale) {
    program.state.SaleBuffer = DecodeSale(std::string(kSalesRecordLength, '\0'));
    return;
  }
  RecordFile& file = *program.record_file;
  file.ReadRecord(number);
  program.state.SaleBuffer = DecodeSale(file.buffer());
}

int SkipTo(Program& program, int from, int step,
           const std::function<bool(std::string_view)>& stop) {
  RecordFile& file = *program.record_file;
  int number = from;
  while (number >= 1 && number <= kHighestSale) {
    // The block holding `number` and the sales beyond it in the scan's way.
    const int first = step > 0 ? number : std::max(1, number - kScanBlock + 1);
    const int last = step > 0 ? std::min(kHighestSale, number + kScanBlock - 1) : number;
    const std::string_view records = file.ReadRecords(first, last - first + 1);
    for (; number >= first && number <= last; number += step) {
      const auto at = static_cast<std::size_t>(number - first) * kSalesRecordLength;
      if (stop(records.substr(at, kSalesRecordLength))) return number;
    }
  }
  return number < 1 ? 0 : kHighestSale + 1;
}

bool StepsBack(const Key& key) { return !key.empty() && key.back() == 'K'; }

bool StepsOn(const Key& key) { return !key.empty() && key.back() == 'M' && key != "M"; }

}  // namespace tillbok
