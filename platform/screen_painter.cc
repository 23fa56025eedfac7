#include "platform/screen_painter.h"

#include <algorithm>

#include "console/cp437.h"

namespace tillbok {

namespace {

// A run of blanks this long is erased rather than written: the erase and
// the cursor move after it are shorter.
constexpr int kShortestErase = 12;
// Unchanged cells between two changes on a row are written again, rather
// than moved over, when there are at most this many in the pen already set.
constexpr int kLongestRewrite = 4;
// A frame that changes at least this many of the 2,000 cells (a new screen)
// is drawn on a cleared terminal.
constexpr int kMostChangedCells = 1200;

}  // namespace

ScreenPainter::ScreenPainter(const TerminalStrings& strings, bool utf8, int rows)
    : strings_(strings), rows_(rows) {
  // The colours of each pair LookFor names; pair 0 is the terminal's own.
  std::array<ColourPair, 256> pairs{};
  for (const ColourPair& pair : PairsFor(strings.depth)) pairs[pair.pair] = pair;
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellLook cell = LookFor(static_cast<std::uint8_t>(attribute), strings.depth);
    Look& look = looks_[attribute];
    if (cell.pair != 0) {
      look.foreground = pairs[cell.pair].foreground;
      look.background = pairs[cell.pair].background;
    }
    look.bold = cell.bold && !strings.bold.empty();
    look.blink = cell.blink && !strings.blink.empty();
    look.reverse = cell.reverse && !strings.reverse.empty();
    look.blank = cell.blank;
    looks_[kReversed + attribute] = look;
    looks_[kReversed + attribute].reverse = !look.reverse;
  }
  for (int code = 0; code < 256; ++code) {
    Glyph& glyph = glyphs_[code];
    if (utf8) {
      const std::string bytes = Cp437Utf8(static_cast<std::uint8_t>(code));
      glyph.length = static_cast<std::uint8_t>(bytes.copy(glyph.bytes.data(), glyph.bytes.size()));
      continue;
    }
    const PlainGlyph plain = PlainGlyphFor(static_cast<std::uint8_t>(code));
    // The VT100's line set has no block: terminfo names one for some
    // terminals, but GNU screen and tmux pass it on to a terminal that may
    // show a 0. A blank in reverse video looks the same on every terminal.
    if (plain.line == LineGlyph::kBlock && !strings.reverse.empty()) {
      glyph.bytes[0] = ' ';
      glyph.length = 1;
      glyph.reversed = true;
      continue;
    }
    const char line = strings.line_characters[static_cast<int>(plain.line)];
    glyph.bytes[0] = line != 0 ? line : plain.ascii;
    glyph.length = 1;
    glyph.line_set = line != 0;
  }
  const bool uses_line_set = !utf8 && !strings.line_set_on.empty();
  if (!uses_line_set || strings.plain.find(strings.line_set_off) != std::string::npos) {
    line_set_after_reset_ = false;
  }
}

void ScreenPainter::Invalidate(int rows) {
  rows_ = rows;
  shown_valid_ = false;
}

void ScreenPainter::Paint(std::span<const std::uint8_t, kScreenBytes> cells, int row, int column,
                          std::string& out) {
  // Most frames change nothing (every poll presents): one comparison says so.
  if (shown_valid_ && cursor_row_ == row && cursor_column_ == column &&
      std::equal(cells.begin(), cells.end(), shown_.begin())) {
    return;
  }
  if (shown_valid_ && ChangedCells(cells) >= kMostChangedCells) shown_valid_ = false;
  if (!shown_valid_) ClearFor(cells, out);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns;) {
      const int at = CellOffset(r, c);
      if (shown_valid_ && shown_[at] == cells[at] && shown_[at + 1] == cells[at + 1]) {
        ++c;
        continue;
      }
      if (const int run = ErasableRun(cells, r, c); run >= kShortestErase) {
        MoveCursor(r, c, out);
        SetPen(cells[at + 1], out);
        out += EraseCharacters(run);
        c += run;
        continue;
      }
      // A few unchanged cells in the pen already set cost less than a move.
      if (cursor_row_ == r && cursor_column_ < c && c - cursor_column_ <= kLongestRewrite) {
        bool same_pen = true;
        for (int g = cursor_column_; g < c; ++g) {
          const int gap = CellOffset(r, g);
          same_pen &= PenFor(cells[gap], cells[gap + 1]) == pen_.key &&
                      (looks_[pen_.key].blank || glyphs_[cells[gap]].line_set == pen_.line_set);
        }
        for (int g = cursor_column_; same_pen && g < c; ++g) {
          const int gap = CellOffset(r, g);
          DrawCell(r, g, cells[gap], cells[gap + 1], out);
        }
      }
      MoveCursor(r, c, out);
      DrawCell(r, c, cells[at], cells[at + 1], out);
      ++c;
    }
  }
  MoveCursor(row, column, out);
  std::copy(cells.begin(), cells.end(), shown_.begin());
  shown_valid_ = true;
}

int ScreenPainter::ChangedCells(std::span<const std::uint8_t, kScreenBytes> cells) const {
  int changed = 0;
  for (int at = 0; at < kScreenBytes; at += 2) {
    changed += (shown_[at] != cells[at] || shown_[at + 1] != cells[at + 1]) ? 1 : 0;
  }
  return changed;
}

int ScreenPainter::PenFor(std::uint8_t code, std::uint8_t attribute) const {
  // A glyph that cannot be seen is a plain blank in the attribute's pen.
  return glyphs_[code].reversed && !looks_[attribute].blank ? kReversed + attribute : attribute;
}

bool ScreenPainter::Blank(std::uint8_t code, std::uint8_t attribute) const {
  const Glyph& glyph = glyphs_[code];
  return looks_[attribute].blank ||
         (glyph.length == 1 && glyph.bytes[0] == ' ' && !glyph.line_set && !glyph.reversed);
}

void ScreenPainter::ClearFor(std::span<const std::uint8_t, kScreenBytes> cells, std::string& out) {
  out += strings_.plain;
  pen_ = Pen{};
  pen_.line_set = line_set_after_reset_;
  // Where the clear takes the pen's background (the same terminals the
  // erase is used on), it is cleared in the colour most of the frame's
  // blanks have, and those need nothing more.
  int most = -1;
  if (!strings_.erase_characters.empty()) {
    std::array<int, 256> blanks{};
    for (int at = 0; at < kScreenBytes; at += 2) {
      if (Blank(cells[at], cells[at + 1]) && !looks_[cells[at + 1]].reverse)
        ++blanks[cells[at + 1]];
    }
    const auto largest = std::max_element(blanks.begin(), blanks.end());
    if (*largest > 0) most = static_cast<int>(largest - blanks.begin());
  }
  if (most >= 0) SetPen(most, out);
  out += strings_.clear;
  cursor_row_ = 1;
  cursor_column_ = 1;
  if (most < 0) return;  // every cell is drawn
  for (int at = 0; at < kScreenBytes; at += 2) {
    shown_[at] = ' ';
    shown_[at + 1] = static_cast<std::uint8_t>(most);
  }
  shown_valid_ = true;
}

int ScreenPainter::ErasableRun(std::span<const std::uint8_t, kScreenBytes> cells, int row,
                               int column) const {
  if (strings_.erase_characters.empty()) return 0;
  const std::uint8_t attribute = cells[CellOffset(row, column) + 1];
  if (looks_[attribute].reverse) return 0;  // the erase would not reverse
  int run = 0;
  for (int c = column; c <= kColumns; ++c, ++run) {
    const int at = CellOffset(row, c);
    if (cells[at + 1] != attribute || !Blank(cells[at], attribute)) break;
  }
  return run;
}

void ScreenPainter::DrawCell(int row, int column, std::uint8_t code, std::uint8_t attribute,
                             std::string& out) {
  SetPen(PenFor(code, attribute), out);
  static constexpr Glyph kBlank{{' '}, 1, false};
  const Glyph& glyph = looks_[attribute].blank ? kBlank : glyphs_[code];
  // The bottom right cell of a terminal that wraps at once would scroll it.
  const bool corner =
      row == kRows && column == kColumns && rows_ <= kRows && strings_.wraps_at_once;
  if (corner && strings_.margins_off.empty()) return;  // left as it was
  if (corner) out += strings_.margins_off;
  if (glyph.line_set != pen_.line_set) {
    out += glyph.line_set ? strings_.line_set_on : strings_.line_set_off;
    pen_.line_set = glyph.line_set;
  }
  out.append(glyph.bytes.data(), glyph.length);
  if (corner) out += strings_.margins_on;
  // Past the last column the cursor waits to wrap, or has, depending on the
  // terminal: it is moved before the next cell.
  cursor_row_ = column == kColumns ? 0 : row;
  cursor_column_ = column == kColumns ? 0 : column + 1;
}

void ScreenPainter::SetPen(int key, std::string& out) {
  if (pen_.key == key) return;
  const Look& look = looks_[key];
  Look& now = pen_.look;
  // Attributes go off only all at once, and with them the colours.
  if ((now.bold && !look.bold) || (now.blink && !look.blink) || (now.reverse && !look.reverse) ||
      (now.foreground >= 0 && look.foreground < 0) ||
      (now.background >= 0 && look.background < 0)) {
    out += strings_.plain;
    now = Look{};
    pen_.line_set = line_set_after_reset_;
  }
  if (look.bold && !now.bold) out += strings_.bold;
  if (look.blink && !now.blink) out += strings_.blink;
  if (look.reverse && !now.reverse) out += strings_.reverse;
  if (look.foreground != now.foreground) out += strings_.foreground[look.foreground];
  if (look.background != now.background) out += strings_.background[look.background];
  now = look;
  pen_.key = key;
}

void ScreenPainter::MoveCursor(int row, int column, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  const std::string& move = MoveTo(row, column);
  const std::string* shortest = &move;
  if (cursor_row_ == row && !strings_.column.empty()) {
    const std::string& along = ToColumn(column);
    if (along.size() < move.size()) shortest = &along;
  }
  out += *shortest;
  cursor_row_ = row;
  cursor_column_ = column;
}

const std::string& ScreenPainter::MoveTo(int row, int column) {
  std::string& move = moves_[(row - 1) * kColumns + column - 1];
  if (move.empty()) move = strings_.MoveTo(row, column);
  return move;
}

const std::string& ScreenPainter::ToColumn(int column) {
  std::string& move = column_moves_[column - 1];
  if (move.empty()) move = strings_.ToColumn(column);
  return move;
}

const std::string& ScreenPainter::EraseCharacters(int count) {
  std::string& erase = erases_[count];
  if (erase.empty()) erase = strings_.EraseCharacters(count);
  return erase;
}

}  // namespace tillbok
