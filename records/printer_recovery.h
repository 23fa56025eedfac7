#pragma once

#include <string_view>

#include "console/console.h"

namespace tillbok {

// Sends one printer line with its line end. While the printer refuses it (off,
// not ready, out of paper, a device fault), the clerk is told on row 1, a key
// is awaited, row 1 is blanked and the line is sent again from its first
// character, as often as needed. Lines already printed are never repeated.
void PrinterRecovery(Console& console, std::string_view line);

}  // namespace tillbok
