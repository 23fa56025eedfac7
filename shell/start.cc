#include "shell/start.h"

#include <string_view>

namespace tillbok {

namespace {

constexpr std::string_view kOpeningImage = "INITIAL.000";

constexpr struct {
  std::string_view key;
  Step next;
} kOpeningChoices[] = {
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
  Console& console = program.console;
  for (;;) {
    const Key key = console.WaitKeyOnScreen(kOpeningImage);
    // The manual reads this to know it was opened from here.
    program.state.ManualOrigin = key;
    for (const auto& choice : kOpeningChoices) {
      if (key == choice.key) {
        console.Chirp();
        return choice.next;
      }
    }
    console.Beep();
    console.Beep();
  }
}

}  // namespace tillbok
