#pragma once

#include <cstdint>
#include <vector>

namespace tillbok {

// What a terminal can show of the PC's 16 foreground and 8 background colours.
enum class ColourDepth {
  kNone,     // no colours: bright as bold, a coloured background as reverse
  kEight,    // 8 colours and at least 63 pairs: bright as bold
  kSixteen,  // 16 colours and at least 128 pairs
};

ColourDepth DepthFor(int colours, int colour_pairs);

// The terminal's colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, 8-15 their bright versions) of a PC colour
// 0-15 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey,
// 8-15 bright).
int TerminalColour(int pc_colour);

// How one cell's attribute byte is drawn.
struct CellLook {
  short pair = 0;  // colour pair; 0 is the terminal's own colours
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // the glyph cannot be told from the background
};

CellLook LookFor(std::uint8_t attribute, ColourDepth depth);

struct ColourPair {
  short pair;
  short foreground;  // terminal colour numbers
  short background;
};

// The pairs LookFor uses at this depth, to be set up once.
std::vector<ColourPair> PairsFor(ColourDepth depth);

}  // namespace tillbok
