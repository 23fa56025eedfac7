/*
 * Prepares state and screen for a new sale or an alteration, then hands over to the form by
 * returning kEntryForm. EntrySetUp empties EntryForm and branches on EntryMode: an alteration
 * continues in AlterationSetUp, while a new sale reads the day totals, derives its number and has
 * HeaderRow draw row 6.
 */
#include <cstdint>

#include "console/picture.h"
#include "entry/alteration.h"
#include "entry/entry_screens.h"
#include "records/running_totals.h"

namespace tillbok {

namespace {

constexpr std::string_view kEntryImage = "SALES.ENT";
constexpr std::string_view kAlterationImage = "SALES.ALT";
constexpr std::string_view kAlteration = "C";

// Row 6: the running totals and the number the sale will get.
void HeaderRow(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  console.SetColour(3, 0);
  console.PrintNumberAt(6, 36, FormatUsing("$#,###,###.##", state.DaySalesTotal));
  console.PrintAt(6, 16, IntegerText(static_cast<std::int16_t>(state.NewSaleNumber)));
  ReadExemptTotal(program);
  // An alteration adjusts this working figure and leaves DayTaxTotal alone.
  state.WorkTaxTotal = state.DayTaxTotal;
  console.PrintNumberAt(6, 60, FormatUsing("$###,###.##", state.WorkTaxTotal));
}

}  // namespace

Step EntrySetUp(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  // The date search's results screen keeps its keys apart.
  if (state.DateKey == kAlteration) state.EntryMode = kAlteration;
  // Every sale starts with an empty form; OptionKey keeps its value.
  state.EntryForm = SalesRecord{};
  if (state.EntryMode == kAlteration) {
    console.ShowScreen(kAlterationImage);
    console.SetColour(14, 1);
    console.PrintAt(2, 4, state.CompanyName);
    // OptionsLine treats the sale as an alteration only while AlteredSale equals CurrentSale, so
    // this is set before the form runs.
    state.AlteredSale = state.CurrentSale;
    AlterationSetUp(program);
    return Step::kEntryForm;
  }
  console.ShowScreen(kEntryImage, Placement::kTopLeft);
  console.SetColour(14, 1);
  console.PrintAt(2, 4, state.CompanyName);
  console.PrintNumberAt(23, 33, FormatUsing(".###", state.TaxRate));
  console.SetColour(15, 1);
  console.PrintNumberAt(10, 23, FormatUsing("$#,###,###.##", state.ExemptTotal));
  ShowLastSaved(program);
  program.record_file.reset();
  ReadDayTotals(program);
  // Set before HeaderRow, which prints it: a DaySaleCount of 41 gives the new sale number 42.
  state.NewSaleNumber = state.DaySaleCount + 1;
  HeaderRow(program);
  return Step::kEntryForm;
}

}  // namespace tillbok
