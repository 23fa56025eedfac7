#pragma once

#include <array>
#include <string>

#include "platform/plain_glyphs.h"
#include "platform/terminal_colours.h"

namespace tillbok {

// What the terminal's terminfo entry says to send for each thing the register
// draws, looked up once: the painter then only copies strings. An empty
// string is a thing the terminal cannot do.
struct TerminalStrings {
  std::string enter;  // smcup: the screen of full-screen programs
  std::string leave;  // rmcup
  std::string clear;  // blanks everywhere, the cursor at the top left
  std::string plain;  // sgr0: no attributes, the terminal's colours
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string show_cursor;  // cnorm
  // What another program may have left set that would misplace the
  // drawing: a scroll region (csr, a terminfo format) and insert mode (rmir).
  std::string scroll_region;
  std::string insert_off;
  std::string ring;    // bel, else a flash
  std::string move;    // cup, a terminfo format
  std::string column;  // hpa, a terminfo format
  // ech, a terminfo format: only where erased cells take the background
  // colour set (bce), as written blanks would.
  std::string erase_characters;
  std::string margins_off;  // rmam, smam
  std::string margins_on;
  std::string line_set_on;  // smacs, rmacs
  std::string line_set_off;
  // enacs: GNU screen and tmux, among others, draw lines only once it is sent.
  std::string line_set_enable;
  // xterm's Alt sending an Escape before the key (mode 1036) rather than
  // the key with its eighth bit set: the user's setting saved (XTSAVE), the
  // mode set, and the setting restored (XTRESTORE). Empty on a terminal that
  // takes no ECMA-48 private modes.
  std::string alt_escape_save;
  std::string alt_escape_on;
  std::string alt_escape_restore;
  // The terminal's character for each line glyph in its line-drawing set,
  // 0 where it has none.
  std::array<char, 32> line_characters{};
  // Terminal colour numbers 0-15 and 0-7 (red first): empty at kNone.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  ColourDepth depth = ColourDepth::kNone;
  // The last column wraps at once (am without xenl): the bottom right cell
  // of a screen exactly 25 rows high cannot be written without scrolling.
  bool wraps_at_once = false;

  // The cursor to `row` and `column`, counted from 1.
  std::string MoveTo(int row, int column) const;
  std::string ToColumn(int column) const;
  std::string EraseCharacters(int count) const;
  // The scroll region set to all `rows`; empty when the terminal has none.
  std::string WholeScrollRegion(int rows) const;
};

// Looks up the terminal on `fd` by its type (TERM) and gives its strings,
// their padding taken out as tputs does. Throws std::runtime_error, having
// sent nothing, for one the register cannot be drawn on: of a type terminfo
// does not know (the message names TERM), or one that cannot move its cursor.
TerminalStrings SetUpTerminal(int fd);
// Forgets the terminal SetUpTerminal looked up.
void ForgetTerminal();
// A number of the terminal's entry ("lines", "cols"), -1 when it has none.
int TerminfoNumber(const char* name);

}  // namespace tillbok
