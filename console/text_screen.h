#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tillbok {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScreenBytes = kRows * kColumns * 2;
// Rows 1 to 24 scroll; row 25 is reached only by placing the cursor there.
inline constexpr int kWindowLastRow = 24;

// Byte offset in screen memory of the cell at row, column (both from 1).
constexpr int CellOffset(int row, int column) { return 160 * (row - 1) + 2 * (column - 1); }

// The attribute byte for a foreground 0-31 (16-31 blink) on a background 0-7.
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   ((foreground & 0x10) ? 0x80 : 0));
}

// The 80 x 25 colour text screen: cell memory in PC order (character byte, then
// attribute), the cursor and the current colours, with the PC's writing,
// wrapping and scrolling rules. Pure: nothing here touches a terminal.
class TextScreen {
 public:
  TextScreen();

  std::span<std::uint8_t, kScreenBytes> memory() { return cells_; }
  std::span<const std::uint8_t, kScreenBytes> memory() const { return cells_; }

  // Each needs row 1-25 and column 1-80 and throws std::out_of_range for any
  // other cell, as MoveCursor does.
  std::uint8_t CharAt(int row, int column) const { return cells_[CheckedOffset(row, column)]; }
  std::uint8_t AttributeAt(int row, int column) const {
    return cells_[CheckedOffset(row, column) + 1];
  }
  // The character bytes of `length` cells of a row from `column` on, cut at
  // column 80.
  std::string TextAt(int row, int column, int length) const;

  // The cursor's column is 81 after a character was stored in column 80: the
  // next character wraps first, a line end moves down only once.
  int row() const { return row_; }
  int column() const { return column_; }
  // Needs row 1-25 and column 1-80: a caller's mistake, so std::out_of_range
  // otherwise, in every build.
  void MoveCursor(int row, int column);

  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // Needs foreground 0-31 and background 0-7; std::out_of_range otherwise.
  void SetColour(int foreground, int background);

  // Blanks in the current colours everywhere; cursor to row 1, column 1.
  void Clear();

  // One text item: when it is longer than the columns left on the row and the
  // cursor is not in column 1, it starts on the next row.
  void WriteText(std::string_view text);
  // One formatted number: written from the cursor on without that test.
  void WriteNumber(std::string_view text);
  // Column 1 of the next row; on row 24 or below, rows 1-24 scroll up instead.
  void WriteLineEnd();

  // How many times the window has scrolled, so typed entry can find where an
  // echoed character went after the screen moved.
  std::uint64_t scroll_count() const { return scroll_count_; }

 private:
  // CellOffset of a cell on the screen; std::out_of_range for any other.
  static int CheckedOffset(int row, int column);
  void Store(std::uint8_t character);
  void Scroll();

  std::array<std::uint8_t, kScreenBytes> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t scroll_count_ = 0;
};

}  // namespace tillbok
