/*
 * Keeps the screen as pairs of character and attribute bytes and moves a cursor through them.
 * WriteText and WriteNumber pass their characters to Store, which wraps through WriteLineEnd, and
 * that calls Scroll once the window's last row is reached. Cells and colours given by a caller are
 * checked before any member changes, so the writing code can use CellOffset unchecked.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tillbok {

TextScreen::TextScreen() { Clear(); }

int TextScreen::CheckedOffset(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  }
  return CellOffset(row, column);
}

std::string TextScreen::TextAt(int row, int column, int length) const {
  CheckedOffset(row, column);
  std::string text;
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    text.push_back(static_cast<char>(CharAt(row, c)));
  }
  return text;
}

void TextScreen::MoveCursor(int row, int column) {
  CheckedOffset(row, column);
  row_ = row;
  column_ = column;
}

void TextScreen::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 7) {
    throw std::out_of_range("no colour " + std::to_string(foreground) + " on " +
                            std::to_string(background));
  }
  foreground_ = foreground;
  background_ = background;
}

void TextScreen::Clear() {
  const std::uint8_t attribute = Attribute(foreground_, background_);
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = attribute;
  }
  row_ = 1;
  column_ = 1;
}

void TextScreen::WriteText(std::string_view text) {
  // From column 70 there are 11 columns left, so 11 characters stay and 12 move down. At column 81
  // none are left: a nonempty item takes its line end here, and Store then finds column 1 and does
  // not wrap again.
  const int columns_left = kColumns - column_ + 1;
  if (static_cast<int>(text.size()) > columns_left && column_ != 1) WriteLineEnd();
  WriteNumber(text);
}

void TextScreen::WriteNumber(std::string_view text) {
  for (char c : text) Store(static_cast<std::uint8_t>(c));
}

void TextScreen::Store(std::uint8_t character) {
  // The wrap waits for the next character, so filling column 80 of row 24 does not scroll by
  // itself.
  if (column_ > kColumns) WriteLineEnd();
  const int offset = CellOffset(row_, column_);
  cells_[offset] = character;
  cells_[offset + 1] = Attribute(foreground_, background_);
  ++column_;
}

void TextScreen::WriteLineEnd() {
  column_ = 1;
  // Row 25 counts too: the window scrolls and the cursor comes back to row 24.
  if (row_ >= kWindowLastRow) {
    Scroll();
    row_ = kWindowLastRow;
  } else {
    ++row_;
  }
}

void TextScreen::Scroll() {
  const int row_bytes = kColumns * 2;
  std::copy(cells_.begin() + row_bytes, cells_.begin() + kWindowLastRow * row_bytes,
            cells_.begin());
  const std::uint8_t attribute = Attribute(foreground_, background_);
  for (int c = 1; c <= kColumns; ++c) {
    cells_[CellOffset(kWindowLastRow, c)] = ' ';
    cells_[CellOffset(kWindowLastRow, c) + 1] = attribute;
  }
  ++scroll_count_;
}

}  // namespace tillbok
