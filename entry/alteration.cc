/*
 * Takes a stored sale's amounts out of the running totals while it is altered, and puts them back
 * when the alteration starts afresh. Both directions read SaleBuffer, so its amounts must stay
 * unchanged between the two calls or the totals drift.
 */
#include <cstdint>

#include "console/picture.h"
#include "entry/alteration.h"
#include "records/running_totals.h"
#include "records/sale_view.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";

// The stored sale at the places of the form, texts at their full widths.
void ShowStoredSale(Program& program) {
  Console& console = program.console;
  const SalesRecord& sale = program.state.SaleBuffer;
  console.SetColour(15, 1);
  console.PrintAt(10, 12, IntegerText(static_cast<std::int16_t>(program.state.CurrentSale)));
  WriteStoredSale(console, sale, LineEnd::kNo);
  console.PrintNumberAt(23, 15, FormatUsing("#,###,###.##", sale.SubTotal));
  console.PrintNumberAt(23, 39, FormatUsing("###,###.##", sale.SalesTax));
  PrintAmountWithinRow(console, 23, 63, kAmountPicture, sale.GrandTotal);
}

}  // namespace

void AlterationSetUp(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  // The running totals leave the sale out until it is stored again.
  state.DaySalesTotal -= CountedAmount(state.SaleBuffer.GrandTotal);
  state.WorkTaxTotal -= CountedAmount(state.SaleBuffer.SalesTax);
  ShowStoredSale(program);
  // Set only now because drawing the sale leaves the colours at 15 on 1.
  console.SetColour(3, 0);
  console.PrintNumberAt(6, 36, FormatUsing(kAmountPicture, state.DaySalesTotal));
  // Only the number shown is one less; DaySaleCount itself keeps its value, so a restore has no
  // count to put back.
  console.PrintAt(6, 5, IntegerText(static_cast<std::int16_t>(state.DaySaleCount - 1)));
  console.PrintNumberAt(6, 60, FormatUsing("$###,###.##", state.WorkTaxTotal));
}

Step RestoreAlteredTotals(Program& program) {
  State& state = program.state;
  // Mirrors the set-up's subtractions; without a set-up before it, this would add amounts that
  // were never taken out.
  state.DaySalesTotal += CountedAmount(state.SaleBuffer.GrandTotal);
  state.WorkTaxTotal += CountedAmount(state.SaleBuffer.SalesTax);
  return Step::kEntrySetUp;
}

}  // namespace tillbok
