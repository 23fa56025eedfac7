#include "records/printer_recovery.h"

#include <string>

namespace tillbok {

namespace {

constexpr std::string_view kPrinterMessage =
    "      Printer is NOT ON, or OUT OF PAPER. Check & press any key to continue!    ";
static_assert(kPrinterMessage.size() == kColumns);

}  // namespace

void PrinterRecovery(Console& console, std::string_view line) {
  while (!console.PrinterLine(line)) {
    console.Beep();
    console.Beep();
    console.SetColour(31, 4);
    console.PrintAt(1, 1, kPrinterMessage);
    console.WaitKey();
    console.SetColour(15, 1);
    console.PrintAt(1, 1, std::string(kColumns, ' '));
  }
}

}  // namespace tillbok
