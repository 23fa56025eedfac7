#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace tillbok {

// A text the screen should show from a row and column on.
struct ShownText {
  int row;
  int column;
  std::string_view text;
};

// The first expected text the screen does not show, told as "row R, column
// C: ..."; empty when it shows them all.
inline std::string FirstMismatch(const TextScreen& screen, std::span<const ShownText> expected) {
  for (const ShownText& place : expected) {
    const std::string shown =
        screen.TextAt(place.row, place.column, static_cast<int>(place.text.size()));
    if (shown != place.text) {
      return "row " + std::to_string(place.row) + ", column " + std::to_string(place.column) +
             ": \"" + shown + "\" where \"" + std::string(place.text) + "\" was expected";
    }
  }
  return "";
}

}  // namespace tillbok
