#pragma once

#include <string_view>

#include "console/console.h"

namespace tillbok {

// Sends one printer line with its line end. While the printer refuses it (off,
// not ready, out of paper, a device fault), the clerk is told on row 1, a key
// is awaited, row 1 is blanked and the line is sent again from the first byte
// the printer did not take, as often as needed. Nothing printed is repeated:
// neither the lines before nor the part of this one the printer took.
void PrinterRecovery(Console& console, std::string_view line);

}  // namespace tillbok
