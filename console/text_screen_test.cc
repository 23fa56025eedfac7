#include "console/text_screen.h"

#include <gtest/gtest.h>

namespace tillbok {
namespace {

TEST(TextScreenTest, ItemsFitTheRowMoveToTheNextOrWrapByTheirKind) {
  static const struct {
    const char* name;
    int row, column;
    std::string item;
    bool number;  // a formatted number: never moved to the next row
    // What row `row` holds from `column` on, and the row below from column 1.
    std::string on_row, below;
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
    EXPECT_EQ(screen.TextAt(c.row, c.column, static_cast<int>(c.on_row.size())), c.on_row);
    EXPECT_EQ(screen.TextAt(c.row + 1, 1, static_cast<int>(c.below.size())), c.below);
    EXPECT_EQ(screen.row(), c.row_after);
    EXPECT_EQ(screen.column(), c.column_after);
  }
}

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
  screen.SetColour(15, 4);
  screen.MoveCursor(24, 10);
  screen.WriteLineEnd();
  EXPECT_EQ(screen.TextAt(1, 1, 5), "row 2");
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
  EXPECT_EQ(screen.AttributeAt(1, 1), 0xCF);
  EXPECT_EQ(screen.memory()[CellOffset(1, 1)], '!');
  EXPECT_EQ(CellOffset(2, 3), 164);
}

TEST(TextScreenTest, ClearFillsWithBlanksInTheCurrentColours) {
  TextScreen screen;
  screen.SetColour(15, 1);
  screen.MoveCursor(9, 9);
  screen.Clear();
  EXPECT_EQ(screen.AttributeAt(25, 80), Attribute(15, 1));
  EXPECT_EQ(screen.CharAt(25, 80), ' ');
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace tillbok
