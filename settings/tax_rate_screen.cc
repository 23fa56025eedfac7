#include "console/typed_entry.h"
#include "settings/setting_files.h"
#include "settings/settings_screens.h"

namespace tillbok {

namespace {

constexpr std::string_view kTaxImage = "TAX.000";

Step EnterNewRate(Program& program) {
  Console& console = program.console;
  console.PrintAt(22, 39, "");
  console.SetColour(15, 1);
  const double rate = AskNumber(console);
  console.Chirp();
  // Stored whatever its value: 6.5 is taken as typed, as is a negative rate.
  StoreTaxRate(program, rate);
  return Step::kCompanyNameScreen;
}

}  // namespace

Step TaxRateScreen(Program& program) {
  Console& console = program.console;
  for (;;) {
    const Key key = console.WaitKeyOnScreen(kTaxImage);
    console.Chirp();
    if (key == "Q") return Step::kQuit;
    if (key == "2") return EnterNewRate(program);
    if (key == "1") return Step::kCompanyNameScreen;
    console.Beep();
  }
}

}  // namespace tillbok
