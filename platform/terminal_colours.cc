#include "platform/terminal_colours.h"

#include <array>

namespace tillbok {

namespace {

// PC colour order (blue first) to the terminal's (red first).
constexpr std::array<int, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kSixteenPairs = 16 * 8;
// With eight colours, pair n is foreground n / 8 on background n % 8; pair 0
// is the terminal's own, so black on black has no pair of its own.
constexpr int kEightPairs = 8 * 8 - 1;
constexpr int kGreyOnBlackPair = 7 * 8;

}  // namespace

ColourDepth DepthFor(int colours, int colour_pairs) {
  if (colours >= 16 && colour_pairs > kSixteenPairs) return ColourDepth::kSixteen;
  if (colours >= 8 && colour_pairs > kEightPairs) return ColourDepth::kEight;
  return ColourDepth::kNone;
}

int TerminalColour(int pc_colour) {
  return kTerminalOrder[pc_colour & 7] + ((pc_colour & 8) ? 8 : 0);
}

CellLook LookFor(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = foreground >= 8;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::kSixteen:
      look.pair = static_cast<short>(1 + foreground * 8 + background);
      break;
    case ColourDepth::kEight: {
      const int pair = TerminalColour(foreground & 7) * 8 + TerminalColour(background);
      look.bold = bright;
      if (pair == 0) {
        // Black on black: a blank cell, or dark grey shown as grey.
        look.pair = kGreyOnBlackPair;
        look.blank = !bright;
        look.bold = false;
      } else {
        look.pair = static_cast<short>(pair);
      }
      break;
    }
    case ColourDepth::kNone:
      look.bold = bright;
      look.reverse = background != 0;
      look.blank = (foreground & 7) == background && !bright;
      break;
  }
  return look;
}

std::vector<ColourPair> PairsFor(ColourDepth depth) {
  std::vector<ColourPair> pairs;
  if (depth == ColourDepth::kSixteen) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      for (int background = 0; background < 8; ++background) {
        pairs.push_back({static_cast<short>(1 + foreground * 8 + background),
                         static_cast<short>(TerminalColour(foreground)),
                         static_cast<short>(TerminalColour(background))});
      }
    }
  } else if (depth == ColourDepth::kEight) {
    for (int pair = 1; pair <= kEightPairs; ++pair) {
      pairs.push_back(
          {static_cast<short>(pair), static_cast<short>(pair / 8), static_cast<short>(pair % 8)});
    }
  }
  return pairs;
}

}  // namespace tillbok
