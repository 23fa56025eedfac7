/*
 * Starts a run with a clean screen and state, then waits at the opening screen until a key has a
 * step.
 */
#include "shell/start.h"

#include <string_view>

#include "program/key_choice.h"

namespace tillbok {

namespace {

constexpr std::string_view kOpeningImage = "INITIAL.000";

constexpr KeyRules kOpeningRules{KeyRules::Chirp::kChosenKeys, 2};
constexpr KeyChoice kOpeningChoices[] = {
    {"1", Step::kMainMenu},
    {"2", Step::kTaxRateScreen},
    {"3", Step::kManual},
};

}  // namespace

Step Start(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  ResetState(program);
  console.CapsLockOn();
  console.Chirp();
  return Step::kOpeningScreen;
}

Step OpeningScreen(Program& program) {
  for (;;) {
    const Key key = program.console.WaitKeyOnScreen(kOpeningImage);
    // The manual reads this to know it was opened from here.
    program.state.ManualOrigin = key;
    // The origin is set before this return, and on every key. Choosing the main menu clears it
    // again, as MenuReload resets the state.
    if (const auto next = AnswerKey(program, key, kOpeningChoices, kOpeningRules)) return *next;
  }
}

}  // namespace tillbok
