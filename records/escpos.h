#pragma once

#include <string>
#include <string_view>

namespace tillbok {

// The ESC/POS commands the register sends to a receipt printer. Lines go
// between them as code page 437 bytes, each ended by a line feed.

// Whether `text` holds a byte a receipt printer reads as a control (below 32,
// or 127). Zero bytes count too: a text field never written reads as them.
bool HoldsPrinterControlBytes(std::string_view text);
// One line of text as sent: its bytes, each control byte as "?", and a line
// feed (a receipt printer returns the carriage itself). So a stored text that
// holds commands (a damaged or hand-edited file) prints them as text, and
// only the register's own commands below reach the printer.
std::string EscPosLine(std::string_view line);
// Initialises the printer (ESC @) and selects code page 437 (ESC t 0): the
// start of every print.
std::string EscPosStart();
// Feeds the paper until the last line is past the cutter and cuts it
// partially (GS V 66 0): the end of a receipt.
std::string EscPosFeedAndCut();
// Opens the cash drawer on connector pin 2, 50 ms on and 500 ms off
// (ESC p 0 25 250).
std::string EscPosDrawerPulse();

}  // namespace tillbok
