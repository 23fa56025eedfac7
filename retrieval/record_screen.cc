/*
 * Draws the parts that the retrieval screens have in common, on top of an image already shown. The
 * company name, totals and sale come from the program state, so the caller fills that first. The
 * notices write only on rows 1 and 2, wait, and then restore those rows, which leaves the sale and
 * the totals below untouched.
 */
#include "retrieval/record_screen.h"

#include <cstdint>
#include <string>

#include "console/picture.h"
#include "records/sale_view.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";

// Colour 15 on 4 at the row and column, with a line end.
void WriteNotice(Console& console, int row, int column, std::string_view text) {
  console.SetColour(15, 4);
  console.PrintAt(row, column, text, LineEnd::kYes);
}

// Row 1 blanked from `column` and the company name written over row 2.
void TakeNoticeOff(Program& program, int column, int width) {
  program.console.SetColour(1, 1);
  program.console.PrintAt(1, column, std::string(width, ' '), LineEnd::kYes);
  ShowCompanyName(program);
}

}  // namespace

void ShowCompanyName(Program& program) {
  program.console.SetColour(14, 1);
  program.console.PrintAt(2, 4, program.state.CompanyName, LineEnd::kYes);
}

void TotalsLine(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  console.SetColour(3, 0);
  console.PrintNumberAt(6, 36, FormatUsing(kAmountPicture, state.DaySalesTotal), LineEnd::kYes);
  console.PrintAt(6, 5, IntegerText(state.DaySaleCount), LineEnd::kYes);
  // Set here, ahead of the print below that reads it; TotalsReport later subtracts the same
  // figure.
  state.WorkTaxTotal = state.DayTaxTotal;
  console.PrintNumberAt(6, 60, FormatUsing("$###,###.##", state.WorkTaxTotal), LineEnd::kYes);
}

// The number shown is CurrentSale, not something read from the record, so the two must be set
// together: after a failed step forward ShowSale lowers CurrentSale and reads again before it
// calls this.
void RecordView(Program& program) {
  Console& console = program.console;
  const SalesRecord& sale = program.state.SaleBuffer;
  console.SetColour(15, 1);
  // The number must fit in 16 bits; 32767 is the highest that the cast leaves unchanged.
  console.PrintAt(10, 12, IntegerText(static_cast<std::int16_t>(program.state.CurrentSale)),
                  LineEnd::kYes);
  WriteStoredSale(console, sale, LineEnd::kYes);
  WriteAmountAt(console, 23, 14, kSaleAmount, sale.SubTotal, LineEnd::kYes);
  WriteAmountAt(console, 23, 38, kSaleTax, sale.SalesTax, LineEnd::kYes);
  WriteAmountAt(console, 23, 63, kSaleAmount, sale.GrandTotal, LineEnd::kYes);
}

void LastRecordNotice(Program& program) {
  Console& console = program.console;
  console.Beep();
  WriteNotice(console, 1, 10, "  You are viewing the most recently entered sales record!   ");
  WriteNotice(console, 2, 10, "  Press < key (,) to change the direction of your browsing! ");
  console.Pause(3);
  // Both texts are 60 characters from column 10, so 60 blanks just cover the one on row 1. A
  // longer text needs a larger width here.
  TakeNoticeOff(program, 10, 60);
}

void FirstRecordNotice(Program& program) {
  Console& console = program.console;
  console.Beep();
  WriteNotice(console, 1, 12, "     You are viewing the first sales record entered!      ");
  WriteNotice(console, 2, 12, " Press --> key (.) to change the direction of your browsing ");
  console.Pause(3);
  TakeNoticeOff(program, 12, 61);
}

// Takes the seconds from the caller because the screens differ: browsing holds the box for 4, the
// date search for 3.
void EntryErrorBox(Program& program, int seconds) {
  Console& console = program.console;
  console.SetColour(31, 4);
  console.PrintAt(1, 21, "              ENTRY ERROR!             ", LineEnd::kYes);
  WriteNotice(console, 2, 21, "  Legal Entries: 2, P, A, Q, M, <-- & -->  ");
  console.Pause(seconds);
  // 45 blanks from column 21 reach past the end of the 39-character heading.
  TakeNoticeOff(program, 21, 45);
}

}  // namespace tillbok
