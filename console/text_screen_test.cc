#include "console/text_screen.h"

#include <gtest/gtest.h>

namespace tillbok {
namespace {

TEST(TextScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
  TextScreen screen;
  screen.MoveCursor(2, 70);
  screen.WriteText("Press Q, M, <-- or --> ");
  EXPECT_EQ(screen.TextAt(3, 1, 23), "Press Q, M, <-- or --> ");
  EXPECT_EQ(screen.TextAt(2, 70, 11), std::string(11, ' '));
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 24);
}

TEST(TextScreenTest, TextLongerThanARowFromColumnOneWraps) {
  TextScreen screen;
  screen.MoveCursor(5, 1);
  screen.WriteText(std::string(85, 'x'));
  EXPECT_EQ(screen.TextAt(5, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(screen.TextAt(6, 1, 6), "xxxxx ");
}

TEST(TextScreenTest, FormattedNumberIsNotMovedButWrapsAtColumnEighty) {
  TextScreen screen;
  screen.MoveCursor(4, 75);
  screen.WriteNumber("$    1,234.50");
  EXPECT_EQ(screen.TextAt(4, 75, 6), "$    1");
  EXPECT_EQ(screen.TextAt(5, 1, 7), ",234.50");
}

TEST(TextScreenTest, LineEndAfterColumnEightyMovesDownOnce) {
  TextScreen screen;
  screen.MoveCursor(3, 71);
  screen.WriteText("0123456789");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 81);
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreenTest, TextExactlyFillingTheRestOfTheRowStaysOnIt) {
  TextScreen screen;
  screen.MoveCursor(7, 70);
  screen.WriteText("ABCDEFGHIJK");
  EXPECT_EQ(screen.TextAt(7, 70, 11), "ABCDEFGHIJK");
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
  screen.LineEnd();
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
