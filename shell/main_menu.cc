/*
 * Rebuilds the program's state from the record files and runs the main menu and the information
 * screen. MainMenu reloads once on entry, then loops on keys until one has a step, which it hands
 * back to the caller's step loop.
 */
#include "shell/main_menu.h"

#include <string_view>

#include "program/key_choice.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "records/setting_files.h"

namespace tillbok {

namespace {

constexpr std::string_view kMenuImage = "SALES.001";
constexpr std::string_view kExtraImage = "SALES.002";

constexpr KeyRules kMenuRules{KeyRules::Chirp::kEveryKey, 1};
// The day totals are tied to choice 2 alone, as MenuReload leaves them at their reset values.
constexpr KeyChoice kMenuChoices[] = {
    {"Q", Step::kQuit},        {"1", Step::kEntrySetUp}, {"2", Step::kRetrieveMenu, ReadDayTotals},
    {"3", Step::kExtraScreen}, {"4", Step::kManual},
};

constexpr KeyChoice kExtraChoices[] = {
    {"Q", Step::kQuit},
    {"M", Step::kMainMenu},
};

}  // namespace

// The reset must come first, or it would wipe the figures read after it. The files share one slot,
// so they are read one after another.
void MenuReload(Program& program) {
  ResetState(program);
  ReadLastSaved(program);
  // Opening the sales file creates it on a first run.
  program.record_file.emplace(program.console, kSalesFile);
  program.console.CapsLockOn();
  program.state.AlteredSale = kNoAlteredSale;
  program.record_file.reset();
  program.state.TaxRate = ReadTaxRate(program);
  ReadExemptTotal(program);
  program.record_file.reset();
  program.state.CompanyName = ReadCompanyName(program);
}

Step MainMenu(Program& program) {
  Console& console = program.console;
  MenuReload(program);
  for (;;) {
    console.ShowScreen(kMenuImage, Placement::kTopLeft);
    const Key key = console.WaitKey();
    if (const auto next = AnswerKey(program, key, kMenuChoices, kMenuRules)) return *next;
    console.SetColour(15, 4);
    console.PrintAt(5, 29, " BAD ENTRY!  TRY AGAIN! ", LineEnd::kYes);
    // Holds the message on the screen, as the next round draws the menu over it.
    console.Pause(2);
  }
}

Step ExtraScreen(Program& program) {
  Console& console = program.console;
  for (;;) {
    console.ShowScreen(kExtraImage);
    const Key key = console.WaitKey();
    if (const auto next = AnswerKey(program, key, kExtraChoices, kMenuRules)) return *next;
  }
}

}  // namespace tillbok
