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

// The first cell where two screens differ in character or colour, told with
// both rows; empty when they are the same.
inline std::string FirstDifferentCell(const TextScreen& shown, const TextScreen& expected) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (shown.CharAt(row, column) != expected.CharAt(row, column) ||
          shown.AttributeAt(row, column) != expected.AttributeAt(row, column)) {
        return "row " + std::to_string(row) + ", column " + std::to_string(column) + " (colour " +
               std::to_string(shown.AttributeAt(row, column)) + " where " +
               std::to_string(expected.AttributeAt(row, column)) + "): \"" +
               shown.TextAt(row, 1, kColumns) + "\" where \"" + expected.TextAt(row, 1, kColumns) +
               "\" was expected";
      }
    }
  }
  return "";
}

// The colours of `length` cells of a row from `column` on, one byte each.
inline std::string Colours(const TextScreen& screen, int row, int column, int length) {
  std::string colours;
  for (int c = column; c < column + length; ++c) {
    colours += static_cast<char>(screen.AttributeAt(row, c));
  }
  return colours;
}
// `length` cells of one colour, as Colours gives them.
inline std::string Colours(int length, int foreground, int background) {
  return std::string(length, static_cast<char>(Attribute(foreground, background)));
}

}  // namespace tillbok
