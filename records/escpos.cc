#include "records/escpos.h"

namespace tillbok {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kGs = '\x1d';

}  // namespace

std::string EscPosLine(std::string_view line) { return std::string(line) + '\n'; }

std::string EscPosStart() { return {kEsc, '@', kEsc, 't', '\0'}; }

// Function B of GS V feeds as far as the printer's own cutter lies from its
// head, so no line is cut through whatever the model.
std::string EscPosFeedAndCut() { return {kGs, 'V', 'B', '\0'}; }

std::string EscPosDrawerPulse() { return {kEsc, 'p', '\0', '\x19', '\xfa'}; }

}  // namespace tillbok
