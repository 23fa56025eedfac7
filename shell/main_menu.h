#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// Every entry of the main menu: a fresh state, then the settings and figures
// the later screens show read back from their files (created empty on a
// first run).
void MenuReload(Program& program);

// The hub: "1" enter sales, "2" retrieve sales, "3" the information screen,
// "4" the manual, "Q" quit. Starts with MenuReload.
Step MainMenu(Program& program);

// The information screen: "M" the main menu, "Q" quit.
Step ExtraScreen(Program& program);

}  // namespace tillbok
