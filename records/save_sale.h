#pragma once

#include <optional>

#include "program/program.h"

namespace tillbok {

// Where SaveSale leaves the sale.
enum class SaveOutcome {
  kSaved,
  // Sales 1 to 9999 are all stored: nothing was written or changed.
  kFileFull,
  // SubTotal, SalesTax or GrandTotal is not a finite number (prices whose
  // sum is too large for a double), or a running total would not be once
  // the sale is added: nothing was written or changed.
  kAmountNotFinite,
};

// Stores the sale on the entry form (State::EntryForm) as a new sale, or
// under alteration (EntryMode "C") back as sale CurrentSale, and brings the
// running totals files up to date, in this order: EXEMPT1.REC (when the
// exempt total changes), LASTDOLL.REC, SALES.REC, DAYTOTAL.REC. Stops from
// outside are held until the last of them is on disk; a fatal stop between
// them leaves the cut-off save, and the repair it needs, in
// ProgramEnd::cut_off. With `print`, the receipt is printed after.
SaveOutcome SaveSale(Program& program, bool print);

// The lowest-numbered free record of SALES.REC among 1 to 9999, reading every
// stored sale on the way; none when all are in use. A last record the file
// holds only part of (a write cut off) is free, whatever its bytes, so the
// next sale is written there whole.
std::optional<int> FindFreeSale(Program& program);

}  // namespace tillbok
