#include "records/save_sale.h"

#include <cmath>

#include "platform/signal_hold.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "records/sale_print.h"
#include "records/sales_file.h"

namespace tillbok {

namespace {

constexpr std::string_view kAlteration = "C";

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
  // A torn record's missing end reads as zeros, but its SaleDate may be
  // there, and not zero.
  const int found = WalkSales(file, 1, 1, [](const WalkedSale& sale) {
    return sale.torn || IsFreeRecordBytes(sale.bytes);
  });
  program.record_file.reset();
  if (found > kHighestSale) return std::nullopt;
  return found;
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
  // Two sales each finite may still add up to more than a double holds.
  if (!RunningTotalsHold(program, sale.SubTotal, sale.GrandTotal, sale.SalesTax)) {
    return SaveOutcome::kAmountNotFinite;
  }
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
