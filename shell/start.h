#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The start of every run: a cleared screen, a fresh state, Caps Lock on and
// the chirp; then the opening screen.
Step Start(Program& program);

// The front door: "1" the main menu, "2" the settings, "3" the manual. Every
// other key beeps twice; there is no way out from here.
Step OpeningScreen(Program& program);

}  // namespace tillbok
