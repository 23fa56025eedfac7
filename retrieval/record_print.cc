/*
 * Turns the sale in the record buffer, or the running totals, into lines for the printer. The
 * printer setting is read again on every call and picks the layout: fixed lines for the line
 * printer, lines fitted to the setting's width otherwise. During a listing RecordPrint leaves the
 * roll uncut, so TotalsReport or ListingEnd has to come after the last sale.
 */
#include "retrieval/record_print.h"

#include <string>
#include <vector>

#include "console/picture.h"
#include "records/escpos.h"
#include "records/narrow_print.h"
#include "records/printer_recovery.h"
#include "records/sale_print.h"
#include "store/printer_setting.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";
constexpr std::string_view kListingAll = "A";
constexpr int kPrintsPerPage = 3;

// True while the sales of a listing are printed one after the other.
bool Listing(const State& state) {
  // Only the key of the search in use counts, so an "A" left in the other field starts no listing.
  return (state.DateSearchMode == "1" ? state.DateKey : state.EntryMode) == kListingAll;
}

// The line printer's report: each figure on the line below its caption.
std::vector<std::string> ReportLines(double taxable, double exempt, double tax,
                                     double grand_total) {
  return {
      "",
      "",
      " TOTAL TAXABLE SALES: ",
      FormatUsing(kAmountPicture, taxable),
      "",
      " TOTAL TAX EXEMPT SALES ",
      FormatUsing(kAmountPicture, exempt),
      "",
      " TOTAL SALES TAX:",
      FormatUsing(kAmountPicture, tax),
      "",
      " GRAND TOTAL OF SALES PLUS TAX: ",
      FormatUsing(kAmountPicture, grand_total),
  };
}

}  // namespace

Step RecordPrint(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  const PrinterSetting setting = ReadPrinterSetting(program);
  if (setting.kind == PrinterKind::kLine) {
    PrintLines(console, setting,
               SaleLines(state.SaleBuffer, state.CurrentSale, state.CompanyName, SaleCopy::kRecord),
               {});
    // Three sales of 21 lines and these 3 empty ones make 66. The count is kept in the state, so
    // single prints and listings fill the same page.
    if (++state.PrintsOnPage == kPrintsPerPage) {
      state.PrintsOnPage = 0;
      for (int line = 0; line < 3; ++line) PrinterRecovery(console, "");
    }
  } else {
    // On a roll no page is filled; a listing is cut once, at its end.
    PrintLines(console, setting,
               NarrowSaleLines(state.SaleBuffer, state.CurrentSale, state.CompanyName,
                               SaleCopy::kRecord, setting.width),
               {.cut = !Listing(state)});
  }
  // With DateKey still "A", DateKeys scans on to the next match without waiting for a key.
  return state.DateSearchMode == "1" ? Step::kDateKeys : Step::kBrowseKeys;
}

void TotalsReport(Program& program) {
  const State& state = program.state;
  // DaySalesTotal includes exempt sales and tax: 110 with 20 exempt and 5 tax leaves 85 taxable,
  // and the grand total comes back to 110.
  const double taxable = state.DaySalesTotal - state.ExemptTotal - state.WorkTaxTotal;
  const double grand_total = taxable + state.ExemptTotal + state.WorkTaxTotal;
  const PrinterSetting setting = ReadPrinterSetting(program);
  const std::vector<std::string> lines =
      setting.kind == PrinterKind::kLine
          ? ReportLines(taxable, state.ExemptTotal, state.WorkTaxTotal, grand_total)
          : NarrowTotalsLines(taxable, state.ExemptTotal, state.WorkTaxTotal, grand_total,
                              setting.width);
  PrintLines(program.console, setting, lines, {});
}

void ListingEnd(Program& program) {
  if (ReadPrinterSetting(program).kind == PrinterKind::kLine) return;
  // The cut is a printer command, not a line of text, so it is sent raw.
  PrinterRecoveryRaw(program.console, EscPosFeedAndCut());
}

}  // namespace tillbok
