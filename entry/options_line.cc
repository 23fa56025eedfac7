#include <string>

#include "entry/entry_screens.h"
#include "entry/form_pass.h"
#include "records/save_sale.h"

namespace tillbok {

namespace {

// What a key on the options line does, in the order its rows are tried.
enum class Option { kExempt, kSaveAndPrint, kSave, kRedo, kQuit, kMainMenu, kWrongKey };

// Which sales a row is for.
enum class For { kAny, kAlteration, kNewSale };

constexpr struct {
  std::string_view key;  // empty: any key
  For sale;
  Option option;
} kOptions[] = {
    {"E", For::kAny, Option::kExempt},         {"P", For::kAlteration, Option::kSaveAndPrint},
    {"S", For::kAlteration, Option::kSave},    {"R", For::kAlteration, Option::kRedo},
    {"Q", For::kAny, Option::kQuit},           {"M", For::kAny, Option::kMainMenu},
    {"", For::kAlteration, Option::kWrongKey}, {"S", For::kNewSale, Option::kSave},
    {"R", For::kNewSale, Option::kRedo},       {"P", For::kNewSale, Option::kSaveAndPrint},
    {"", For::kAny, Option::kWrongKey},
};

Option OptionFor(const Key& key, bool alteration) {
  for (const auto& row : kOptions) {
    if (!row.key.empty() && row.key != key) continue;
    if (row.sale == For::kAlteration && !alteration) continue;
    if (row.sale == For::kNewSale && alteration) continue;
    return row.option;
  }
  return Option::kWrongKey;
}

// The notice on row 4 for a moment, then the screen's banner back over it.
void Row4Notice(Program& program, std::string_view notice) {
  Console& console = program.console;
  console.Beep();
  console.SetColour(31, 4);
  console.PrintAt(4, 28, notice);
  console.Pause(3);
  console.SetColour(15, 6);
  console.PrintAt(
      4, 28, program.state.EntryMode == "C" ? "  ALTERATION SCREEN   " : "     ENTER SCREEN     ");
}

// What the clerk is told when SaveSale stores nothing; each fits the
// banner's 22 columns.
std::string_view RefusalNotice(SaveOutcome outcome) {
  return outcome == SaveOutcome::kFileFull ? " FULL: SALE NOT SAVED " : " TOO LARGE: REDO SALE ";
}

void ShowInstructions(Console& console) {
  console.SetColour(14, 1);
  console.PrintAt(7, 5,
                  "                        ***  INSTRUCTIONS  ***                             ");
  console.SetColour(15, 1);
  console.PrintAt(8, 5,
                  "    Press ENTER to retain lines displayed data, & move to next              ");
  console.PrintAt(9, 5,
                  "    Press X & ENTER to delete lines data, leave it blank, & move to next.   ");
  console.PrintAt(10, 5,
                  "    Type NEW data & press ENTER, to change lines data & move to next.       ");
}

// "R" for a new sale: the form again, Enter keeping each answer shown now.
Step Redo(Program& program) {
  Console& console = program.console;
  SalesRecord& form = program.state.EntryForm;
  console.SetColour(1, 1);
  console.PrintAt(1, 1, std::string(78, ' '));
  // CashFlag and SaleDate are asked or set again anyway.
  const SalesRecord kept = form;
  form = SalesRecord{};
  form.CashFlag = kept.CashFlag;
  form.SaleDate = kept.SaleDate;
  ShowInstructions(console);
  return Step::kEntryForm;
}

void ShowOptions(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  if (state.OptionKey != "E") console.Beep();
  console.SetColour(31, 4);
  console.PrintAt(1, 4, " OPTIONS:");
  console.SetColour(15, 4);
  console.PrintAt(1, 13, " S = Save, P = Print & save, R = Redo, Q = Quit, M = Main menu! ");
  state.RedoAnswer = state.EntryForm;
}

}  // namespace

Step OptionsLine(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  ShowOptions(program);
  for (;;) {
    state.OptionKey = console.WaitKey();
    console.Chirp();
    const bool alteration = state.CurrentSale == state.AlteredSale;
    switch (OptionFor(state.OptionKey, alteration)) {
      case Option::kExempt:
        state.EntryForm.GrandTotal -= state.EntryForm.SalesTax;
        state.EntryForm.SalesTax = 0;
        ShowTotals(program);
        ShowOptions(program);
        continue;
      case Option::kSaveAndPrint:
      case Option::kSave: {
        const SaveOutcome outcome = SaveSale(program, state.OptionKey == "P");
        if (outcome == SaveOutcome::kSaved) {
          if (alteration) state.AlteredSale = 0;
          return alteration ? Step::kMainMenu : Step::kEntrySetUp;
        }
        // Nothing was stored and the sale stays as it is, still an
        // alteration if it was one: the clerk may redo it or leave.
        Row4Notice(program, RefusalNotice(outcome));
        continue;
      }
      case Option::kRedo:
        if (!alteration) return Redo(program);
        // Everything typed in the alteration is thrown away.
        state.EntryForm.ItemPrice.fill(0);
        return Step::kRestoreAlteredTotals;
      case Option::kQuit:
        return Step::kQuit;
      case Option::kMainMenu:
        return Step::kMainMenu;
      case Option::kWrongKey:
        Row4Notice(program, " BAD ENTRY, TRY AGAIN ");
        continue;
    }
  }
}

}  // namespace tillbok
