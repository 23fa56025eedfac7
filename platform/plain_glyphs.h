#pragma once

#include <cstdint>

namespace tillbok {

// The line-drawing and symbol characters that terminals without UTF-8 still
// offer through their alternate character set (terminfo's acsc): the
// VT100's, which GNU screen and tmux can pass on to any terminal, and the
// block, which the painter draws as a reversed blank. Arrows, which terminfo
// names only for some, have their ASCII stand-ins.
enum class LineGlyph {
  kNone,
  kHorizontal,
  kVertical,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kTeeRight,  // ├: a line goes right
  kTeeLeft,   // ┤
  kTeeDown,   // ┬
  kTeeUp,     // ┴
  kCross,
  kBlock,
  kCheckerboard,
  kBullet,
  kDiamond,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
};

// How a code page 437 byte is drawn where the terminal has no UTF-8: a line
// glyph when there is one, else `ascii` (always printable, 32-126), which is
// also what to draw when the terminal lacks the glyph.
struct PlainGlyph {
  LineGlyph line;
  char ascii;
};

PlainGlyph PlainGlyphFor(std::uint8_t code);

}  // namespace tillbok
