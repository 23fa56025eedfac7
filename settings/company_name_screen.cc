#include <string>

#include "console/typed_entry.h"
#include "settings/setting_files.h"
#include "settings/settings_screens.h"

namespace tillbok {

namespace {

constexpr std::string_view kCompanyImage = "COMPANY.000";

Step EnterNewName(Program& program) {
  Console& console = program.console;
  console.SetColour(14, 0);
  console.PrintAt(22, 4, std::string(kCompanyNameLength, ' '), LineEnd::kYes);
  console.PrintAt(22, 4, "");
  const std::string name = AskLine(console);
  console.Chirp();
  if (name == "Q") return Step::kQuit;
  // Enter alone stores 74 blanks: the field is blank-padded.
  StoreCompanyName(program, name);
  return Step::kMainMenu;
}

}  // namespace

Step CompanyNameScreen(Program& program) {
  Console& console = program.console;
  for (;;) {
    const Key key = console.WaitKeyOnScreen(kCompanyImage);
    if (key == "Q" || key == "1" || key == "2") console.Chirp();
    if (key == "Q") return Step::kQuit;
    if (key == "1") return Step::kMainMenu;
    if (key == "2") return EnterNewName(program);
    console.Beep();
    console.Beep();
  }
}

}  // namespace tillbok
