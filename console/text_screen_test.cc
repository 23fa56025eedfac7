/*
 * Checks the screen's cell memory and cursor by writing through the public calls and reading back
 * with TextAt, CharAt and AttributeAt. The cases concentrate on the edges: the wrap after column
 * 80, the scroll at row 24 that leaves row 25 alone, and the limits for cells and colours. Each
 * test, and each table case, starts from a new TextScreen, so no cursor position or colour carries
 * over.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tillbok {
namespace {

// The prompt of 23 characters does not fit the 11 columns left from column 70, so it moves whole
// to row 3 and ends at column 24. The formatted number of 13 characters starts at column 75
// regardless: 6 land on row 4, the other 7 on row 5, and the cursor ends at column 8.
TEST(TextScreenTest, ItemsFitTheRowMoveToTheNextOrWrapByTheirKind) {
  static const struct {
    const char* name;
    int row, column;
    std::string item;
    bool number;  // a formatted number: never moved to the next row
    // What row `row` holds from `column` on, and the row below from column 1.
    std::string on_row, below;
    // Column 81 stands for a full row whose wrap has not happened yet.
    int row_after, column_after;
  } kCases[] = {
      {"text that does not fit starts on the next row", 2, 70, "Press Q, M, <-- or --> ", false,
       std::string(11, ' '), "Press Q, M, <-- or --> ", 3, 24},
      {"text exactly filling the rest of the row stays on it", 7, 70, "ABCDEFGHIJK", false,
       "ABCDEFGHIJK", " ", 7, 81},
      {"text longer than a row from column 1 wraps", 5, 1, std::string(85, 'x'), false,
       std::string(80, 'x'), "xxxxx ", 6, 6},
      {"formatted number is not moved but wraps at column 80", 4, 75, "$    1,234.50", true,
       "$    1", ",234.50 ", 5, 8},
      {"text into column 80 leaves the cursor past it", 3, 71, "0123456789", false, "0123456789",
       " ", 3, 81},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.MoveCursor(c.row, c.column);
    if (c.number) {
      screen.WriteNumber(c.item);
    } else {
      screen.WriteText(c.item);
    }
    // The length read comes from the expected text, so its trailing blanks matter: they show that
    // nothing was written in those cells.
    EXPECT_EQ(screen.TextAt(c.row, c.column, static_cast<int>(c.on_row.size())), c.on_row);
    EXPECT_EQ(screen.TextAt(c.row + 1, 1, static_cast<int>(c.below.size())), c.below);
    EXPECT_EQ(screen.row(), c.row_after);
    EXPECT_EQ(screen.column(), c.column_after);
  }
}

// The text ends in column 80 with the cursor still on row 3, at column 81, so the line end gives
// row 4. If storing in column 80 wrapped at once, the same line end would give row 5.
TEST(TextScreenTest, LineEndAfterColumnEightyMovesDownOnce) {
  TextScreen screen;
  screen.MoveCursor(3, 71);
  screen.WriteText("0123456789");
  screen.WriteLineEnd();
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreenTest, LineEndOnRowTwentyFourScrollsTheWindowButNotRowTwentyFive) {
  TextScreen screen;
  screen.SetColour(14, 1);
  for (int row = 1; row <= 25; ++row) {
    screen.MoveCursor(row, 1);
    screen.WriteText("row " + std::to_string(row));
  }
  // The colours change after the rows are written, so the attributes tell the blank row made by
  // the scroll (15 on 4) from the untouched row 25 (14 on 1).
  screen.SetColour(15, 4);
  screen.MoveCursor(24, 10);
  screen.WriteLineEnd();
  EXPECT_EQ(screen.TextAt(1, 1, 5), "row 2");
  // The text from row 24 is now one row higher, and the first row's text is gone.
  EXPECT_EQ(screen.TextAt(23, 1, 6), "row 24");
  EXPECT_EQ(screen.TextAt(24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(screen.AttributeAt(24, 1), Attribute(15, 4));
  EXPECT_EQ(screen.TextAt(25, 1, 6), "row 25");
  EXPECT_EQ(screen.AttributeAt(25, 1), Attribute(14, 1));
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.scroll_count(), 1u);
}

TEST(TextScreenTest, CharactersTakeTheCurrentColoursWithBlink) {
  TextScreen screen;
  screen.SetColour(31, 4);
  screen.MoveCursor(1, 1);
  screen.WriteText("!");
  // Foreground 31 gives 0x0F for its low four bits and 0x80 for blink, and background 4 gives
  // 0x40; together they make 0xCF.
  EXPECT_EQ(screen.AttributeAt(1, 1), 0xCF);
  EXPECT_EQ(screen.memory()[CellOffset(1, 1)], '!');
  // One full row of 160 bytes plus two cells of 2 bytes each.
  EXPECT_EQ(CellOffset(2, 3), 164);
}

TEST(TextScreenTest, ClearFillsWithBlanksInTheCurrentColours) {
  TextScreen screen;
  screen.SetColour(15, 1);
  screen.MoveCursor(9, 9);
  screen.Clear();
  // The last cell of row 25 is checked because Clear covers the whole screen, unlike a scroll,
  // which stops at row 24.
  EXPECT_EQ(screen.AttributeAt(25, 80), Attribute(15, 1));
  EXPECT_EQ(screen.CharAt(25, 80), ' ');
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

// A caller's mistake is refused in every build, before anything changes: the
// cursor and the colours stay as they were, and no cell outside the screen
// is read.
TEST(TextScreenTest, CellsOffTheScreenAndColoursOutOfRangeAreRefused) {
  static const struct {
    const char* name;
    std::function<void(TextScreen&)> call;
    bool refused;
  } kCases[] = {
      {"row 0", [](TextScreen& s) { s.MoveCursor(0, 1); }, true},
      {"row 26", [](TextScreen& s) { s.MoveCursor(26, 1); }, true},
      {"column 0", [](TextScreen& s) { s.MoveCursor(1, 0); }, true},
      {"column 81", [](TextScreen& s) { s.MoveCursor(1, 81); }, true},
      {"the last cell", [](TextScreen& s) { s.MoveCursor(25, 80); }, false},
      {"a character below the screen", [](TextScreen& s) { s.CharAt(26, 1); }, true},
      {"an attribute past column 80", [](TextScreen& s) { s.AttributeAt(1, 81); }, true},
      {"a text from row 0", [](TextScreen& s) { s.TextAt(0, 1, 5); }, true},
      {"a text running past column 80 is cut", [](TextScreen& s) { s.TextAt(1, 78, 9); }, false},
      {"foreground 32", [](TextScreen& s) { s.SetColour(32, 0); }, true},
      {"foreground -1", [](TextScreen& s) { s.SetColour(-1, 0); }, true},
      {"background 8", [](TextScreen& s) { s.SetColour(7, 8); }, true},
      {"blinking bright white on grey", [](TextScreen& s) { s.SetColour(31, 7); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.SetColour(14, 1);
    // Cursor and colours are set to values other than a new screen's (row 1, column 1, 7 on 0), so
    // a refused call that reset them would be noticed as well as one that stored its arguments.
    screen.MoveCursor(3, 4);
    if (c.refused) {
      EXPECT_THROW(c.call(screen), std::out_of_range);
      EXPECT_EQ(screen.row(), 3);
      EXPECT_EQ(screen.column(), 4);
      EXPECT_EQ(screen.foreground(), 14);
      EXPECT_EQ(screen.background(), 1);
    } else {
      // For accepted calls only the absence of an exception is checked, not their result.
      EXPECT_NO_THROW(c.call(screen));
    }
  }
}

}  // namespace
}  // namespace tillbok
