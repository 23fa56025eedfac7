#include "platform/screen_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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

// Unchanged cells between two changes are written again only where they are
// drawn in the pen already set; others are moved over.
TEST_F(ScreenPainterTest, GapBetweenTwoChangesOnARow) {
  static const struct {
    const char* name;
    bool utf8;
    std::uint8_t code;  // of the gap cell, column 11
    std::uint8_t attribute;
    std::string_view expected;
  } kCases[] = {
      {"in the pen set", true, ' ', 0x07, "\x1b[5;10HA B\x1b[1;1H"},
      {"of another colour", true, 'x', 0x1E, "\x1b[5;10H<f7><b0>A\x1b[12GB\x1b[1;1H"},
      {"a block drawn reversed", false, 0xDB, 0x07, "\x1b[5;10H<plain><f7><b0>A\x1b[12GB\x1b[1;1H"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScreenPainter painter(strings_, c.utf8, kRows);
    screen_.Clear();
    Put(5, 11, c.code, c.attribute);
    std::string out;
    painter.Paint(screen_.memory(), 1, 1, out);
    Put(5, 10, 'A', 0x07);
    Put(5, 12, 'B', 0x07);
    out.clear();
    painter.Paint(screen_.memory(), 1, 1, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(ScreenPainterTest, AttributesGoOffOnlyByResettingThePen) {
  screen_.Clear();
  Paint();
  Put(1, 1, 'X', 0x87);  // grey on black, blinking
  Put(1, 2, 'Y', 0x07);
  EXPECT_EQ(Paint(), "<blink>X<plain><f7><b0>Y\x1b[1G");
}

TEST_F(ScreenPainterTest, LongRunOfBlanksIsErasedInItsOwnColour) {
  static const struct {
    const char* name;
    std::uint8_t first;   // blanks of columns 20-49
    std::uint8_t second;  // blanks of columns 50-80
    std::string_view expected;
  } kCases[] = {
      // One erase for all 61.
      {"in the pen the x's left", 0x1F, 0x1F, "\x1b[3;20H\x1b[61X\x1b[1;1H"},
      {"in another colour", 0x4F, 0x4F, "\x1b[3;20H<b1>\x1b[61X\x1b[1;1H"},
      // The erase leaves the cursor where it was: the second starts 30 on.
      {"changing colour part way", 0x1F, 0x4F, "\x1b[3;20H\x1b[30X\x1b[50G<b1>\x1b[31X\x1b[1;1H"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScreenPainter painter(strings_, true, kRows);
    for (int column = 1; column <= kColumns; ++column) Put(3, column, 'x', 0x1F);
    std::string out;
    painter.Paint(screen_.memory(), 1, 1, out);
    for (int column = 20; column <= kColumns; ++column) {
      Put(3, column, ' ', column < 50 ? c.first : c.second);
    }
    out.clear();
    painter.Paint(screen_.memory(), 1, 1, out);
    EXPECT_EQ(out, c.expected);
  }
}

// Without colours a coloured background is reverse video, which neither the
// erase nor the clear gives: those blanks are written.
TEST_F(ScreenPainterTest, OnATerminalWithoutColoursABackgroundIsReverseVideo) {
  strings_.depth = ColourDepth::kNone;
  strings_.foreground = {};
  strings_.background = {};
  ScreenPainter painter(strings_, true, kRows);
  screen_.Clear();
  std::string out;
  painter.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out, "<plain><clear>");

  Put(1, 1, 'X', 0x1F);  // bright white on blue
  Put(1, 2, 'Z', 0x0F);  // bright white on black: bold stays, reverse goes off
  for (int column = 1; column <= kColumns; ++column) Put(2, column, ' ', 0x1F);
  Put(3, 1, 'Y', 0x07);
  out.clear();
  painter.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out, "<bold><rev>X<plain><bold>Z\x1b[2;1H<rev>" + std::string(kColumns, ' ') +
                     "\x1b[3;1H<plain>Y\x1b[1;1H");

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) Put(row, column, ' ', 0x1F);
  }
  painter.Invalidate(kRows);
  out.clear();
  painter.Paint(screen_.memory(), 1, 1, out);
  EXPECT_EQ(out.rfind("<plain><clear><bold><rev> ", 0), 0u) << out.substr(0, 40);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kRows * kColumns);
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

// The VT100's line set has no block, and GNU screen or tmux pass the one
// terminfo names on to a terminal that shows a 0: a block is a blank with
// reverse video toggled, where the terminal has reverse video.
TEST_F(ScreenPainterTest, WithoutUtf8ABlockIsABlankInReverseVideo) {
  static const struct {
    const char* name;
    bool colours;
    bool reverse;
    std::uint8_t attribute;
    std::string_view expected;
  } kCases[] = {
      {"in colour", true, true, 0x1E,
       "\x1b[2;1H<rev><f11><b4>  <plain><text><f11><b4>A<acs>q\x1b[1;1H"},
      // Without colours the blue background is reverse video already.
      {"on reverse video", false, true, 0x1F, "\x1b[2;1H<bold>  <rev>A<acs>q\x1b[1;1H"},
      {"without reverse video", true, false, 0x1E, "\x1b[2;1H<f11><b4>##A<acs>q\x1b[1;1H"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TerminalStrings strings = AnsiStrings();
    strings.plain = "<plain><text>";
    strings.line_set_on = "<acs>";
    strings.line_set_off = "<text>";
    strings.line_characters[static_cast<int>(LineGlyph::kHorizontal)] = 'q';
    if (!c.colours) {
      strings.depth = ColourDepth::kNone;
      strings.foreground = {};
      strings.background = {};
    }
    if (!c.reverse) strings.reverse.clear();
    ScreenPainter painter(strings, false, kRows);
    screen_.Clear();
    std::string out;
    painter.Paint(screen_.memory(), 1, 1, out);
    Put(2, 1, 0xDB, c.attribute);  // █
    Put(2, 2, 0xDB, c.attribute);
    Put(2, 3, 'A', c.attribute);
    Put(2, 4, 0xC4, c.attribute);  // ─
    out.clear();
    painter.Paint(screen_.memory(), 1, 1, out);
    EXPECT_EQ(out, c.expected);
  }
}

// The pen's reset ends the line set on most terminals (the VT100's sgr0 has
// its rmacs) but not on all (xterm-mono's): where it may not, the next glyph
// says which set it needs.
TEST_F(ScreenPainterTest, LineSetAfterAPenResetWithoutUtf8) {
  static const struct {
    const char* name;
    std::string plain;
    std::string_view expected;
  } kCases[] = {
      {"the reset ends the line set", "<plain><text>",
       "\x1b[2;1H<blink><acs>q<plain><text><f7><b0>a<acs>q\x1b[1;1H"},
      {"the reset keeps the line set", "<plain>",
       "\x1b[2;1H<blink><acs>q<plain><f7><b0><text>a<acs>q\x1b[1;1H"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    strings_.plain = c.plain;
    strings_.line_set_on = "<acs>";
    strings_.line_set_off = "<text>";
    strings_.line_characters[static_cast<int>(LineGlyph::kHorizontal)] = 'q';
    ScreenPainter painter(strings_, false, kRows);
    screen_.Clear();
    std::string out;
    painter.Paint(screen_.memory(), 1, 1, out);
    Put(2, 1, 0xC4, 0x87);  // ─, blinking
    Put(2, 2, 'a', 0x07);
    Put(2, 3, 0xC4, 0x07);
    out.clear();
    painter.Paint(screen_.memory(), 1, 1, out);
    EXPECT_EQ(out, c.expected);
  }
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

// Terminfo's padding ($<5>) is for tputs: on these types it once reached the
// screen as text, from the strings looked up and from the painted frames.
TEST(TerminfoPaddingTest, NoPaddingReachesTheTerminal) {
  static constexpr std::string_view kTerms[] = {
      "xterm-256color", "tmux-256color", "linux",      "vt100", "vt102",
      "vt220",          "screen",        "xterm-mono", "ansi",
  };
  const char* const term_before = std::getenv("TERM");
  const std::optional<std::string> saved_term =
      term_before != nullptr ? std::optional<std::string>(term_before) : std::nullopt;
  // Every cell code in several colours, and a run of blanks for the erase.
  TextScreen screen;
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    screen.memory()[2 * cell] = static_cast<std::uint8_t>(cell < 1200 ? cell : ' ');
    screen.memory()[2 * cell + 1] = static_cast<std::uint8_t>(0x07 + 0x10 * (cell / 300));
  }
  for (std::string_view term : kTerms) {
    SCOPED_TRACE(term);
    ::setenv("TERM", std::string(term).c_str(), 1);
    const TerminalStrings strings = SetUpTerminal(STDERR_FILENO);
    std::vector<std::string> sent = {
        strings.enter,
        strings.leave,
        strings.clear,
        strings.plain,
        strings.bold,
        strings.blink,
        strings.reverse,
        strings.show_cursor,
        strings.insert_off,
        strings.ring,
        strings.margins_off,
        strings.margins_on,
        strings.line_set_on,
        strings.line_set_off,
        strings.line_set_enable,
        strings.MoveTo(25, 80),
        strings.WholeScrollRegion(25),
    };
    if (!strings.column.empty()) sent.push_back(strings.ToColumn(80));
    if (!strings.erase_characters.empty()) sent.push_back(strings.EraseCharacters(61));
    sent.insert(sent.end(), strings.foreground.begin(), strings.foreground.end());
    sent.insert(sent.end(), strings.background.begin(), strings.background.end());
    for (const bool utf8 : {true, false}) {
      ScreenPainter painter(strings, utf8, kRows);
      std::string frames;
      painter.Paint(screen.memory(), 5, 5, frames);
      TextScreen changed = screen;
      for (int column = 1; column <= kColumns; column += 3) {
        changed.memory()[CellOffset(3, column)] = 'x';
      }
      painter.Paint(changed.memory(), 1, 1, frames);
      sent.push_back(frames);
    }
    for (const std::string& bytes : sent) {
      const std::size_t padding = bytes.find("$<");
      EXPECT_EQ(padding, std::string::npos)
          << testing::PrintToString(bytes.substr(padding - std::min<std::size_t>(padding, 20), 30));
    }
    ForgetTerminal();
  }
  if (saved_term) {
    ::setenv("TERM", saved_term->c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

}  // namespace
}  // namespace tillbok
