#include <algorithm>
#include <string>

#include "console/picture.h"
#include "console/typed_entry.h"
#include "entry/form_pass.h"
#include "records/sale_view.h"

namespace tillbok {

namespace {

constexpr std::string_view kPricePicture = "$#,###,###.##";
constexpr int kTextColumn = 13;
constexpr int kTextWidth = 48;

// Item line k (from 0) is on row 16 + k.
int RowOf(int line) { return 16 + line; }

void RedisplayItems(Program& program) {
  Console& console = program.console;
  const SalesRecord& form = program.state.EntryForm;
  console.SetColour(15, 1);
  for (int line = 0; line < kItemLines; ++line) {
    const std::string& text = form.ItemText[line];
    console.PrintAt(RowOf(line), kTextColumn, text.empty() ? std::string(kTextWidth, ' ') : text);
    PrintAmountWithinRow(console, RowOf(line), 63, kPricePicture, form.ItemPrice[line]);
  }
}

// A refused price leaves "Redo from start" and a new prompt on the rows below
// its line, and on the lowest lines scrolls the whole form up; a very long
// reply wraps onto the next row. When the reply touched anything but the
// price's own row, the form gets back the cells it had before the price was
// asked; the price's place is written afresh after.
void PutBackIfDisturbed(TextScreen& screen, const TextScreen& before, int row) {
  const auto now = screen.memory();
  const auto then = before.memory();
  bool disturbed = screen.scroll_count() != before.scroll_count();
  for (int other = 1; other <= kRows && !disturbed; ++other) {
    if (other == row) continue;
    const auto first = static_cast<std::size_t>(CellOffset(other, 1));
    disturbed =
        !std::equal(then.begin() + first, then.begin() + first + 2 * kColumns, now.begin() + first);
  }
  if (disturbed) std::copy(then.begin(), then.end(), now.begin());
}

// The price of line `line`: asked, or 0 after "X" at its text.
void AskPrice(Program& program, int line) {
  Console& console = program.console;
  State& state = program.state;
  double& price = state.EntryForm.ItemPrice[line];
  const int row = RowOf(line);
  if (state.SkipPriceMark == "1") {
    state.SkipPriceMark.clear();
    console.Chirp();
    price = 0;
  } else {
    console.PrintAt(row, 64, "");
    console.SetColour(12, 1);
    const TextScreen before = console.screen();
    price = AskNumber(console);
    PutBackIfDisturbed(console.screen(), before, row);
    console.Chirp();
    // Zero (Enter alone reads as zero) asks for the price shown before.
    const SalesRecord* defaults = EmptyAnswerSource(state);
    if (price == 0 && defaults != nullptr) price = defaults->ItemPrice[line];
  }
  console.SetColour(1, 1);
  console.PrintAt(row, 62, std::string(14, ' '));
  console.SetColour(15, 1);
  PrintAmountWithinRow(console, row, 63, kPricePicture, price);
}

// The list of a first pass ends at an empty line: this line's price and the
// later lines are cleared, nothing of them is shown.
void EndList(Program& program, int line) {
  SalesRecord& form = program.state.EntryForm;
  program.console.SetColour(15, 1);
  program.console.PrintAt(RowOf(line), kTextColumn, "_");
  for (int later = line; later < kItemLines; ++later) {
    form.ItemPrice[later] = 0;
    if (later > line) form.ItemText[later].clear();
  }
  program.state.SkipPriceMark.clear();
}

}  // namespace

Step ItemLines(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  SalesRecord& form = state.EntryForm;
  for (int line = 0; line < kItemLines; ++line) {
    const int row = RowOf(line);
    std::string text = AskLineAtMark(console, row, kTextColumn, 28);
    if (const auto leave = LeaveKey(text, false)) return *leave;
    const SalesRecord* defaults = EmptyAnswerSource(state);
    if (text.empty() && defaults != nullptr) text = defaults->ItemText[line];
    if (line > 0 && text == std::string(kTextWidth, ' ')) text.clear();
    if (text == "X") {
      text.clear();
      state.SkipPriceMark = "1";
    }
    form.ItemText[line] = text;
    if (line > 0 && text.empty() && defaults == nullptr) {
      EndList(program, line);
      break;
    }
    console.SetColour(1, 1);
    console.PrintAt(row, kTextColumn, std::string(kTextWidth, ' '));
    console.SetColour(15, 1);
    console.PrintAt(row, kTextColumn, text);
    AskPrice(program, line);
  }
  ComputeTotals(program);
  return Step::kOptionsLine;
}

void ComputeTotals(Program& program) {
  State& state = program.state;
  SalesRecord& form = state.EntryForm;
  if (CurrentPass(state) == Pass::kAlteration) RedisplayItems(program);
  // Summed in extended precision and rounded to a double once.
  long double sum = 0;
  for (double price : form.ItemPrice) sum += price;
  form.SubTotal = static_cast<double>(sum);
  form.SalesTax = state.TaxRate * form.SubTotal;
  form.GrandTotal = form.SubTotal + form.SalesTax;
  ShowTotals(program);
}

void ShowTotals(Program& program) {
  Console& console = program.console;
  const SalesRecord& form = program.state.EntryForm;
  console.SetColour(15, 1);
  console.PrintNumberAt(23, 15, FormatUsing("#,###,###.##", form.SubTotal));
  if (program.state.OptionKey == "E") {
    console.SetColour(28, 1);
    console.PrintAt(23, 39, "   No Tax   ");
  } else {
    console.PrintNumberAt(23, 39, FormatUsing("###,###.##", form.SalesTax));
  }
  console.SetColour(15, 1);
  PrintAmountWithinRow(console, 23, 64, "#,###,###.##", form.GrandTotal);
}

}  // namespace tillbok
