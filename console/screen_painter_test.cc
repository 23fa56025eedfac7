#include "console/screen_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"

namespace tillbok {
namespace {

// The strings of an ANSI terminal of 16 colours.
TerminalStrings AnsiStrings() {
  TerminalStrings strings;
  strings.clear = "<clear>";
  strings.plain = "<plain>";
  strings.bold = "<bold>";
  strings.blink = "<blink>";
  strings.reverse = "<rev>";
  strings.move = "\x1b[%i%p1%d;%p2%dH";
  strings.column = "\x1b[%i%p1%dG";
  strings.erase_characters = "\x1b[%p1%dX";
  strings.depth = ColourDepth::kSixteen;
  for (int colour = 0; colour < 16; ++colour) {
    strings.foreground[colour] = "<f" + std::to_string(colour) + ">";
    if (colour < 8) strings.background[colour] = "<b" + std::to_string(colour) + ">";
  }
  return strings;
}

class ScreenPainterTest : public testing::Test {
 protected:
  std::string Paint() {
    std::string out;
    painter_.Paint(screen_.memory(), screen_.row(), screen_.column(), out);
    return out;
  }
  void Put(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    screen_.memory()[CellOffset(row, column)] = code;
    screen_.memory()[CellOffset(row, column) + 1] = attribute;
  }

  TerminalStrings strings_ = AnsiStrings();
  ScreenPainter painter_{strings_, true, kRows};
  TextScreen screen_;
};

TEST_F(ScreenPainterTest, FirstFrameClearsAndLaterFramesSendOnlyWhatChanged) {
  screen_.Clear();
  // Cleared in the colour of its blanks: nothing more to draw.
  EXPECT_EQ(Paint(), "<plain><f7><b0><clear>");
  EXPECT_EQ(Paint(), "") << "an unchanged frame";

  // Two changed cells with one unchanged between them in the same pen: it is
  // written again, cheaper than a move.
  const std::uint8_t grey_on_black = screen_.AttributeAt(5, 10);
  Put(5, 10, 'A', grey_on_black);
  Put(5, 12, 'B', grey_on_black);
  EXPECT_EQ(Paint(), "\x1b[5;10HA B\x1b[1;1H");

  // Another colour: only the pen that differs is sent; the cursor goes back
  // where the screen has it.
  Put(7, 3, 0xCD, 0x1E);  // ═, yellow on blue
  EXPECT_EQ(Paint(), "\x1b[7;3H<f11><b4>═\x1b[1;1H");
}

TEST_F(ScreenPainterTest, AttributesGoOffOnlyByResettingThePen) {
  screen_.Clear();
  Paint();
  Put(1, 1, 'X', 0x87);  // grey on black, blinking
  Put(1, 2, 'Y', 0x07);
  EXPECT_EQ(Paint(), "<blink>X<plain><f7><b0>Y\x1b[1G");
}

TEST_F(ScreenPainterTest, LongRunOfBlanksIsErased) {
  for (int column = 1; column <= kColumns; ++column) Put(3, column, 'x', 0x1F);
  Paint();
  for (int column = 20; column <= kColumns; ++column) Put(3, column, ' ', 0x1F);
  // One erase for all 61, in the pen the x's left.
  EXPECT_EQ(Paint(), "\x1b[3;20H\x1b[61X\x1b[1;1H");
}

TEST_F(ScreenPainterTest, BottomRightCellOfATerminalThatWrapsAtOnce) {
  strings_.wraps_at_once = true;
  strings_.margins_off = "<rmam>";
  strings_.margins_on = "<smam>";
  ScreenPainter painter(strings_, true, kRows);
  screen_.Clear();
  Put(kRows, kColumns, 'Z', 0x07);
  std::string out;
  painter.Paint(screen_.memory(), 1, 1, out);
  EXPECT_NE(out.find("<rmam>Z<smam>"), std::string::npos) << "written with the margins off";

  // Without a way to turn them off the cell is left alone rather than
  // scrolling the screen; on a taller terminal it is written.
  strings_.margins_off.clear();
  ScreenPainter without_margins(strings_, true, kRows);
  ScreenPainter taller(strings_, true, kRows + 1);
  out.clear();
  without_margins.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out.find('Z'), std::string::npos);
  out.clear();
  taller.Paint(screen_.memory(), 1, 1, out);
  EXPECT_NE(out.find('Z'), std::string::npos);
}

TEST_F(ScreenPainterTest, WithoutUtf8LinesComeFromTheTerminalsLineSet) {
  strings_.line_set_on = "<acs>";
  strings_.line_set_off = "<text>";
  strings_.line_characters[static_cast<int>(LineGlyph::kHorizontal)] = 'q';
  ScreenPainter painter(strings_, false, kRows);
  screen_.Clear();
  std::string out;
  painter.Paint(screen_.memory(), 1, 1, out);
  Put(2, 1, 0xC4, 0x07);  // ─
  Put(2, 2, 0xC4, 0x07);
  Put(2, 3, 'a', 0x07);
  Put(2, 4, 0xC5, 0x07);  // ┼, which this terminal lacks: its ASCII stand-in
  out.clear();
  painter.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out, "\x1b[2;1H<acs>qq<text>a+\x1b[1;1H");
}

TEST_F(ScreenPainterTest, InvalidatedPainterDrawsEverythingAgain) {
  screen_.Clear();
  Put(2, 2, 'A', 0x07);
  Paint();
  painter_.Invalidate(kRows);
  EXPECT_EQ(Paint(), "<plain><f7><b0><clear>\x1b[2;2HA\x1b[1;1H");
}

TEST_F(ScreenPainterTest, NewScreenIsDrawnOnATerminalClearedInItsMostCommonBlank) {
  screen_.Clear();
  Paint();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) Put(row, column, ' ', 0x1F);
  }
  Put(4, 5, 'H', 0x1E);
  Put(4, 6, 'i', 0x1E);
  EXPECT_EQ(Paint(), "<plain><f15><b4><clear>\x1b[4;5H<f11>Hi\x1b[1;1H");

  // Without the background erase the clear leaves the terminal's own
  // colours, so every cell is drawn.
  strings_.erase_characters.clear();
  ScreenPainter plain(strings_, true, kRows);
  std::string out;
  plain.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out.rfind("<plain><clear><f15><b4>", 0), 0u) << out.substr(0, 40);
  EXPECT_GT(out.size(), 2000u);
}

}  // namespace
}  // namespace tillbok
