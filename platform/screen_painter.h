#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/text_screen.h"
#include "platform/terminal_strings.h"

namespace tillbok {

// Turns frames of the cell model into the bytes that make a terminal show
// them: only the cells that changed since the last frame (a new screen on a
// cleared terminal), each attribute or colour sent only when it differs from
// the pen the terminal already has, and the whole frame as one string, so the
// terminal gets it in one write.
class ScreenPainter {
 public:
  // `utf8`: glyphs in UTF-8; else in ASCII and the terminal's line set.
  // `rows`: the terminal's height.
  ScreenPainter(const TerminalStrings& strings, bool utf8, int rows);

  // What the terminal shows is no longer known (new size, taken back from
  // another program): the next frame clears it and draws every cell.
  void Invalidate(int rows);

  // Appends to `out` what takes the terminal from the last frame to `cells`
  // (screen memory order) with the cursor at `row`, `column` (from 1);
  // nothing when it shows them already.
  void Paint(std::span<const std::uint8_t, kScreenBytes> cells, int row, int column,
             std::string& out);

 private:
  // How an attribute byte is drawn.
  struct Look {
    int foreground = -1;  // terminal colour, -1 the terminal's own
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool blank = false;  // the glyph cannot be seen on the background
  };
  struct Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
    bool line_set = false;
    // A blank drawn with reverse video toggled: a full block where the line
    // set cannot be trusted with one.
    bool reversed = false;
  };
  // The terminal's pen: `key` is the attribute, plus kReversed for a
  // reversed glyph's, -1 when unknown; no line set state when it may be
  // either.
  struct Pen {
    int key = -1;
    Look look;
    std::optional<bool> line_set = false;
  };
  static constexpr int kReversed = 256;

  int ChangedCells(std::span<const std::uint8_t, kScreenBytes> cells) const;
  // The pen key a cell is drawn with.
  int PenFor(std::uint8_t code, std::uint8_t attribute) const;
  // The cell shows nothing but its background.
  bool Blank(std::uint8_t code, std::uint8_t attribute) const;
  // Clears the terminal for `cells`, which are then drawn over it.
  void ClearFor(std::span<const std::uint8_t, kScreenBytes> cells, std::string& out);
  void SetPen(int key, std::string& out);
  void DrawCell(int row, int column, std::uint8_t code, std::uint8_t attribute, std::string& out);
  // The number of cells from `column` on in `row` that are blanks of one
  // attribute the erase can make; 0 when it cannot.
  int ErasableRun(std::span<const std::uint8_t, kScreenBytes> cells, int row, int column) const;
  void MoveCursor(int row, int column, std::string& out);
  // The terminal's strings for a move and an erase, each worked out once: a
  // frame has dozens of them.
  const std::string& MoveTo(int row, int column);
  const std::string& ToColumn(int column);
  const std::string& EraseCharacters(int count);

  const TerminalStrings& strings_;
  // The line set after the pen's reset: off where the reset ends it or the
  // set is never used, unknown where it may not (xterm-mono's sgr0).
  std::optional<bool> line_set_after_reset_;
  // By pen key: each attribute's look, then the same with reverse toggled.
  std::array<Look, 2 * kReversed> looks_{};
  std::array<Glyph, 256> glyphs_{};
  int rows_;
  std::array<std::uint8_t, kScreenBytes> shown_{};
  bool shown_valid_ = false;
  Pen pen_;
  // Where the terminal's cursor is; 0 when not known (after the last column).
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::array<std::string, kRows * kColumns> moves_;
  std::array<std::string, kColumns> column_moves_;
  std::array<std::string, kColumns + 1> erases_;
};

}  // namespace tillbok
