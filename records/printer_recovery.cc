/*
 * Wraps each send to the printer in Recovered, which repeats it until the console reports that it
 * was taken, so callers get no failure to handle. PrintLines builds on this: the line printer gets
 * plain lines, a receipt printer gets the start command, its lines, the drawer pulse and the cut,
 * in that order.
 */
#include "records/printer_recovery.h"

#include <string>

#include "records/escpos.h"

namespace tillbok {

namespace {

constexpr std::string_view kPrinterMessage =
    "      Printer is NOT ON, or OUT OF PAPER. Check & press any key to continue!    ";
static_assert(kPrinterMessage.size() == kColumns);

template <typename Send>
void Recovered(Console& console, Send send) {
  // Each attempt passes the same whole text; skipping what was already printed is left to the
  // console.
  while (!send()) {
    console.Beep();
    console.Beep();
    console.SetColour(31, 4);
    console.PrintAt(1, 1, kPrinterMessage);
    console.WaitKey();
    console.SetColour(15, 1);
    console.PrintAt(1, 1, std::string(kColumns, ' '));
  }
}

}  // namespace

void PrinterRecovery(Console& console, std::string_view line) {
  Recovered(console, [&] { return console.PrinterLine(line); });
}

void PrinterRecoveryRaw(Console& console, std::string_view bytes) {
  Recovered(console, [&] { return console.PrinterRaw(bytes); });
}

void PrintLines(Console& console, const PrinterSetting& setting, std::span<const std::string> lines,
                PrintFrame frame) {
  if (setting.kind == PrinterKind::kLine) {
    for (const std::string& line : lines) PrinterRecovery(console, line);
    return;
  }
  PrinterRecoveryRaw(console, EscPosStart());
  for (const std::string& line : lines) PrinterRecoveryRaw(console, EscPosLine(line));
  if (frame.open_drawer && setting.drawer) PrinterRecoveryRaw(console, EscPosDrawerPulse());
  if (frame.cut) PrinterRecoveryRaw(console, EscPosFeedAndCut());
}

}  // namespace tillbok
