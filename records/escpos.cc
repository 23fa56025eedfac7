#include "records/escpos.h"

#include <algorithm>

namespace tillbok {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kGs = '\x1d';
constexpr char kStandIn = '?';

bool IsPrinterControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

bool HoldsPrinterControlBytes(std::string_view text) {
  return std::ranges::any_of(text, IsPrinterControl);
}

std::string EscPosLine(std::string_view line) {
  std::string sent(line);
  std::ranges::replace_if(sent, IsPrinterControl, kStandIn);
  return sent + '\n';
}

std::string EscPosStart() { return {kEsc, '@', kEsc, 't', '\0'}; }

// Function B of GS V feeds as far as the printer's own cutter lies from its
// head, so no line is cut through whatever the model.
std::string EscPosFeedAndCut() { return {kGs, 'V', 'B', '\0'}; }

std::string EscPosDrawerPulse() { return {kEsc, 'p', '\0', '\x19', '\xfa'}; }

}  // namespace tillbok
