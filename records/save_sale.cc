#include "records/save_sale.h"

#include <cmath>
#include <string>

#include "console/program_end.h"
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

// What the user is told after a stop between the first and last write of a
// save: the clerk saw only the disk's message, whether or not the sale was
// stored, and the running totals no longer agree with the sales (the next
// sale would be announced under one number and stored under another).
std::string CutOffSave(bool alteration, int number, bool stored) {
  const std::string save =
      (alteration ? "the alteration of sale " : "the save of sale ") + std::to_string(number);
  if (stored) {
    return save +
           " was cut off after the sale was stored, before the running totals were brought up to "
           "date: run tillbok repair before the next sale";
  }
  return save + " was cut off before the sale was stored: run tillbok repair, then " +
         (alteration ? "alter the sale again" : "enter the sale again");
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
  bool stored = false;
  try {
    const SignalHold hold;
    state.LastSavedAmount = sale.GrandTotal;
    UpdateExemptTotal(program, sale.SubTotal, sale.SalesTax);
    // The count written with the totals stays as it is for an alteration.
    if (alteration) state.NewSaleNumber = state.DaySaleCount;
    WriteLastSaved(program);
    StoreSale(program, *number);
    stored = true;
    if (!alteration) state.NewSaleNumber = *number;
    UpdateDayTotals(program, sale.GrandTotal, sale.SalesTax);
  } catch (ProgramEnd& end) {
    end.cut_off = CutOffSave(alteration, *number, stored);
    throw;
  }
  if (print) PrintSaleReceipt(program);
  return SaveOutcome::kSaved;
}

}  // namespace tillbok
