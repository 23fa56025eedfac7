/*
 * Runs a loop that shows a page image, waits for a key and turns it into a page change, an error
 * notice or the Step returned to the caller. The page number is local to the loop, while the way
 * out depends on ManualOrigin in the shared state.
 */
#include "manual/manual.h"

#include <cstdio>
#include <string>

namespace tillbok {

namespace {

constexpr int kPages = 23;

bool EndsIn(const Key& key, char last) { return !key.empty() && key.back() == last; }

// Back to the screen the manual was opened from.
Step Leave(State& state) {
  if (state.ManualOrigin == "3") {
    // Cleared so that a later visit doesn't leave by this route unless it is set again.
    state.ManualOrigin.clear();
    return Step::kOpeningScreen;
  }
  return Step::kMainMenu;
}

void WrongKeyNotice(Console& console, int page) {
  console.Beep();
  console.SetColour(31, 4);
  console.PrintAt(2, 25, " ENTRY ERROR: ", LineEnd::kYes);
  console.SetColour(15, 4);
  console.PrintAt(2, 39, page == 1 ? "Press Q, M, or --> " : "Press Q, M, <-- or --> ",
                  LineEnd::kYes);
  console.Pause(2);
}

}  // namespace

std::string ManualPageImage(int page) {
  char name[16];
  std::snprintf(name, sizeof name, "DATA.%03d", page);
  return name;
}

Step Manual(Program& program) {
  Console& console = program.console;
  int page = 1;
  for (;;) {
    const Key key = console.WaitKeyOnScreen(ManualPageImage(page));
    console.Chirp();
    if (key == "Q") return Step::kQuit;
    if (key == "M") return Leave(program.state);
    // A plain "M" ends in M too, so the exact test above must come first.
    if (EndsIn(key, 'M')) {
      if (page == kPages) return Leave(program.state);
      ++page;
    } else if (EndsIn(key, 'K') && page > 1) {
      --page;
    } else {
      // The left arrow on page 1 lands here as well, so the notice leaves it out there.
      WrongKeyNotice(console, page);
    }
  }
}

}  // namespace tillbok
