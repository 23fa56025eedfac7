#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "store/printer_setting.h"

namespace tillbok {

// Sends one printer line with its line end. While the printer refuses it (off,
// not ready, out of paper, a device fault), the clerk is told on row 1, a key
// is awaited, row 1 is blanked and the line is sent again from the first byte
// the printer did not take, as often as needed. Nothing printed is repeated:
// neither the lines before nor the part of this one the printer took.
void PrinterRecovery(Console& console, std::string_view line);
// The same for bytes sent as they are: a receipt printer's commands, or a
// line with its line feed.
void PrinterRecoveryRaw(Console& console, std::string_view bytes);

// What a print sends around its lines on a receipt printer: the start
// (EscPosStart) before them; after them the drawer pulse, when the setting
// has a drawer, and the feed and cut.
struct PrintFrame {
  bool open_drawer = false;
  bool cut = true;
};

// Prints `lines` in the setting's way, each piece under the recovery: on the
// line printer each line alone, as PrinterRecovery sends it; on a receipt
// printer each line with a line feed, inside the frame.
void PrintLines(Console& console, const PrinterSetting& setting, std::span<const std::string> lines,
                PrintFrame frame);

}  // namespace tillbok
