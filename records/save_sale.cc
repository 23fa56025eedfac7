#include "records/save_sale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/signal_hold.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "records/sale_print.h"
#include "records/sales_file.h"

namespace tillbok {

namespace {

constexpr std::string_view kAlteration = "C";
// Records read at a time by the scan: one read instead of hundreds.
constexpr int kScanBlock = 512;

// The record that SALES.REC holds only the first bytes of (a write cut
// off), or 0 when its size is a whole number of records. Past 9999 it is
// told as 10000, which no scan reaches.
int TornRecord(const Program& program) {
  std::error_code error;
  const std::uintmax_t size =
      std::filesystem::file_size(program.console.data_dir() / kSalesFile.name, error);
  if (error || size % kSalesRecordLength == 0) return 0;
  return static_cast<int>(
      std::min<std::uintmax_t>(size / kSalesRecordLength + 1, kHighestSale + 1));
}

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
  const int torn = TornRecord(program);
  std::optional<int> free;
  for (int first = 1; first <= kHighestSale && !free; first += kScanBlock) {
    const int count = std::min(kScanBlock, kHighestSale - first + 1);
    const std::string_view records = file.ReadRecords(first, count);
    for (int i = 0; i < count; ++i) {
      const std::string_view record =
          records.substr(static_cast<std::size_t>(i) * kSalesRecordLength, kSalesRecordLength);
      if (first + i == torn || IsFreeRecordBytes(record)) {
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
