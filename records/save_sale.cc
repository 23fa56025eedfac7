#include "records/save_sale.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/signal_hold.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "records/sale_print.h"
#include "records/sales_file.h"

namespace tillbok {

namespace {

constexpr std::string_view kAlteration = "C";
// Records read at a time by the scan: one read instead of hundreds.
constexpr int kScanBlock = 512;

bool AmountsAreFinite(const SalesRecord& sale) {
  return std::isfinite(sale.SubTotal) && std::isfinite(sale.SalesTax) &&
         std::isfinite(sale.GrandTotal);
}

// Writes the form's sale as record `number`.
void StoreSale(Program& program, int number) {
  WriteSale(program, number, program.state.EntryForm);
  program.state.ReceiptSale = number;
}

}  // namespace

std::optional<int> FindFreeSale(Program& program) {
  RecordFile& file = program.record_file.emplace(program.console, kSalesFile);
  std::optional<int> free;
  for (int first = 1; first <= kHighestSale && !free; first += kScanBlock) {
    const int count = std::min(kScanBlock, kHighestSale - first + 1);
    const std::string_view records = file.ReadRecords(first, count);
    for (int i = 0; i < count; ++i) {
      if (IsFreeRecordBytes(records.substr(static_cast<std::size_t>(i) * kSalesRecordLength,
                                           kSalesRecordLength))) {
        free = first + i;
        break;
      }
    }
  }
  program.record_file.reset();
  return free;
}

SaveOutcome SaveSale(Program& program, bool print) {
  State& state = program.state;
  const SalesRecord& sale = state.EntryForm;
  const bool alteration = state.EntryMode == kAlteration;
  // An infinite or NaN amount would make the running totals so for good.
  if (!AmountsAreFinite(sale)) return SaveOutcome::kAmountNotFinite;
  // A new sale's number is the first free one; with none free, nothing may
  // be touched, so it is looked for before anything is written.
  std::optional<int> number = alteration ? state.CurrentSale : FindFreeSale(program);
  if (!number) return SaveOutcome::kFileFull;
  {
    const SignalHold hold;
    state.LastSavedAmount = sale.GrandTotal;
    UpdateExemptTotal(program, sale.SubTotal, sale.SalesTax);
    // The count written with the totals stays as it is for an alteration.
    if (alteration) state.NewSaleNumber = state.DaySaleCount;
    WriteLastSaved(program);
    StoreSale(program, *number);
    if (!alteration) state.NewSaleNumber = *number;
    UpdateDayTotals(program, sale.GrandTotal, sale.SalesTax);
  }
  if (print) PrintSaleReceipt(program);
  return SaveOutcome::kSaved;
}

}  // namespace tillbok
