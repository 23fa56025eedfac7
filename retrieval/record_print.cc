#include "retrieval/record_print.h"

#include <string>

#include "console/picture.h"
#include "records/printer_recovery.h"
#include "records/sale_print.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";
constexpr int kPrintsPerPage = 3;

}  // namespace

Step RecordPrint(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  for (const std::string& line :
       SaleLines(state.SaleBuffer, state.CurrentSale, state.CompanyName, SaleCopy::kRecord)) {
    PrinterRecovery(console, line);
  }
  if (++state.PrintsOnPage == kPrintsPerPage) {
    state.PrintsOnPage = 0;
    for (int line = 0; line < 3; ++line) PrinterRecovery(console, "");
  }
  return state.DateSearchMode == "1" ? Step::kDateKeys : Step::kBrowseKeys;
}

void TotalsReport(Program& program) {
  const State& state = program.state;
  const double taxable = state.DaySalesTotal - state.ExemptTotal - state.WorkTaxTotal;
  const double grand_total = taxable + state.ExemptTotal + state.WorkTaxTotal;
  const std::string lines[] = {
      "",
      "",
      " TOTAL TAXABLE SALES: ",
      FormatUsing(kAmountPicture, taxable),
      "",
      " TOTAL TAX EXEMPT SALES ",
      FormatUsing(kAmountPicture, state.ExemptTotal),
      "",
      " TOTAL SALES TAX:",
      FormatUsing(kAmountPicture, state.WorkTaxTotal),
      "",
      " GRAND TOTAL OF SALES PLUS TAX: ",
      FormatUsing(kAmountPicture, grand_total),
  };
  for (const std::string& line : lines) PrinterRecovery(program.console, line);
}

}  // namespace tillbok
