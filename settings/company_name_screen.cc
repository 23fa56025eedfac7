/*
 * Shows the company name screen and, when asked, takes a new name from the keyboard into its
 * record file. CompanyNameScreen redraws until a key has a step; NewCompanyName types over the
 * image still standing and leaves the name in memory alone.
 */
#include <string>

#include "console/typed_entry.h"
#include "program/key_choice.h"
#include "records/setting_files.h"
#include "settings/settings_screens.h"

namespace tillbok {

namespace {

constexpr std::string_view kCompanyImage = "COMPANY.000";

constexpr KeyRules kCompanyRules{KeyRules::Chirp::kChosenKeys, 2};
constexpr KeyChoice kCompanyChoices[] = {
    {"Q", Step::kQuit},
    {"1", Step::kMainMenu},
    {"2", Step::kNewCompanyName},
};

}  // namespace

Step CompanyNameScreen(Program& program) {
  for (;;) {
    const Key key = program.console.WaitKeyOnScreen(kCompanyImage);
    if (const auto next = AnswerKey(program, key, kCompanyChoices, kCompanyRules)) return *next;
  }
}

Step NewCompanyName(Program& program) {
  Console& console = program.console;
  console.SetColour(14, 0);
  console.PrintAt(22, 4, std::string(kCompanyNameLength, ' '), LineEnd::kYes);
  // An empty print puts the cursor back at the start of the blanked field.
  console.PrintAt(22, 4, "");
  const std::string name = AskLine(console);
  console.Chirp();
  // Tested before the store, so quitting leaves the file untouched.
  if (name == "Q") return Step::kQuit;
  // Enter alone stores 74 blanks: the field is blank-padded.
  StoreCompanyName(program, name);
  return Step::kMainMenu;
}

}  // namespace tillbok
