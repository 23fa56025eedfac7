/*
 * Shows the tax rate screen and takes a new rate, both ways leading on to the company name.
 * TaxRateScreen redraws until a key has a step.
 */
#include "console/typed_entry.h"
#include "program/key_choice.h"
#include "records/setting_files.h"
#include "settings/settings_screens.h"

namespace tillbok {

namespace {

constexpr std::string_view kTaxImage = "TAX.000";

constexpr KeyRules kTaxRules{KeyRules::Chirp::kEveryKey, 1};
constexpr KeyChoice kTaxChoices[] = {
    {"Q", Step::kQuit},
    {"2", Step::kNewTaxRate},
    {"1", Step::kCompanyNameScreen},
};

}  // namespace

Step TaxRateScreen(Program& program) {
  for (;;) {
    const Key key = program.console.WaitKeyOnScreen(kTaxImage);
    if (const auto next = AnswerKey(program, key, kTaxChoices, kTaxRules)) return *next;
  }
}

// Writes only the file: state.TaxRate keeps the old rate until MenuReload reads it back.
Step NewTaxRate(Program& program) {
  Console& console = program.console;
  // Prints nothing; it only places the cursor for the answer.
  console.PrintAt(22, 39, "");
  console.SetColour(15, 1);
  const double rate = AskNumber(console);
  console.Chirp();
  // Stored whatever its value: 6.5 is taken as typed, as is a negative rate.
  StoreTaxRate(program, rate);
  return Step::kCompanyNameScreen;
}

}  // namespace tillbok
