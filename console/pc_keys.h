#pragma once

#include <string_view>

#include "console/keys.h"

namespace tillbok {

// The keys of the PC's enhanced keyboard that deliver extended key values,
// named for their caps. The numeric keypad's navigation keys (Num Lock off)
// are the same keys as the grey ones; kCentre is its 5.
enum class PcKey {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCentre,
};

// The modifier a key is read with. Where several are held the PC reads Alt
// before Ctrl before Shift, so a combination is named by the first of them.
enum class Held { kNone, kShift, kCtrl, kAlt };

// What the PC delivers for the key with the modifier held: code 0 and a
// scan code, or empty where it gives none (Alt with the keypad's 5). Shift
// leaves the navigation keys as they are.
Key PcKeyValue(PcKey key, Held held);

// Alt held with the key of the main block that types `typed`, with Shift or
// without (letters in either case, "!" as "1"), or with Tab, Backspace (8 or
// 127), Enter (13 or 10) or Escape. Empty for any other character: the PC
// has no extended key for it.
Key AltKeyValue(char32_t typed);

// Shift with Tab, and Ctrl with "2" (the "@" key), which types code 0.
inline constexpr std::string_view BackTabKey{"\0\x0F", 2};
inline constexpr std::string_view CtrlAtKey{"\0\x03", 2};

}  // namespace tillbok
