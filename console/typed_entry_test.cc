/*
 * Feeds scripted keys to AskNumber and AskLine and compares the returned value or line, the screen
 * cells and the number of bells. A table case places the cursor, runs one entry to its Enter and
 * then reads the screen back, so the expected positions include the line ends and scrolls that the
 * entry caused. Further tests cover the echo's colours, the limit of 255 characters and Ctrl+C,
 * which leaves AskNumber by a ProgramEnd exception instead of a return.
 */
#include "console/typed_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/program_end.h"
#include "console/scripted_device.h"
#include "tests/console_fixture.h"

namespace tillbok {
namespace {

const std::string kEnter = "\r";
const std::string kBackspace = "\b";
const std::string kTab = "\t";

using TypedEntryTest = ConsoleFixture;

// What the screen must show after the entry: `text` from row, column.
struct Shown {
  // Where the text stands when the entry is over, after any scrolls, which may be higher than
  // where it was written.
  int row, column;
  std::string text;
};

// In the case with scrolls, "? 12AB" is typed on row 22 and the message is written on row 24. The
// line end after the message scrolls once and the Enter after "5" scrolls again, so they end on
// rows 20 and 22. The second prompt is written on row 24 between the two scrolls and ends on row
// 23.
TEST_F(TypedEntryTest, TypedNumbersAndLinesAreEchoedEditedAndRead) {
  const std::string kRefused = "Redo from start";
  const struct {
    const char* name;
    int row, column;        // where the cursor stands first
    // A tab counts from the start of the typed line, not from the screen column: after the 3
    // characters " Ab" it adds 5 blanks to reach 8, although that entry starts in column 4.
    std::vector<Key> keys;  // each string one key
    bool number;            // AskNumber, else AskLine
    double value;           // AskNumber's result
    std::string line;       // AskLine's result
    // A refused line moves down twice before the message, once for Enter and once in AskNumber. An
    // entry refused on row 5 therefore has its message on row 7 and the new prompt on row 8;
    // "Overflow" takes one more row before the message.
    std::vector<Shown> shown;
    std::size_t bells;
  } kCases[] = {
      {"a number after its prompt",
       22,
       39,
       {".", "0", "8", kEnter},
       true,
       0.08,
       "",
       {{22, 39, "? .08 "}},
       0},
      {"blanks alone are zero without complaint",
       5,
       1,
       {" ", " ", " ", kEnter},
       true,
       0,
       "",
       {{6, 1, std::string(15, ' ')}},
       0},
      {"digits and letters asked again near the bottom, with scrolls",
       22,
       39,
       {"1", "2", "A", "B", kEnter, "5", kEnter},
       true,
       5,
       "",
       {{20, 39, "? 12AB"}, {22, 1, kRefused}, {23, 1, "? 5"}},
       0},
      {"two numbers after a comma",
       5,
       10,
       {"1", ",", "2", kEnter, "7", kEnter},
       true,
       7,
       "",
       {{7, 1, kRefused}, {8, 1, "? 7"}},
       0},
      {"a second point",
       5,
       10,
       {"1", ".", "2", ".", "3", kEnter, "7", kEnter},
       true,
       7,
       "",
       {{7, 1, kRefused}, {8, 1, "? 7"}},
       0},
      {"a word",
       5,
       10,
       {"t", "e", "n", kEnter, "7", kEnter},
       true,
       7,
       "",
       {{7, 1, kRefused}, {8, 1, "? 7"}},
       0},
      {"two numbers after a blank",
       5,
       10,
       {"1", " ", "2", kEnter, "7", kEnter},
       true,
       7,
       "",
       {{7, 1, kRefused}, {8, 1, "? 7"}},
       0},
      {"too large for a double: Overflow first",
       3,
       1,
       {"1", "E", "4", "0", "0", kEnter, "-", "2", ".", "5", kEnter},
       true,
       -2.5,
       "",
       {{5, 1, "Overflow"}, {6, 1, kRefused}, {7, 1, "? -2.5"}},
       0},
      {"backspace removes the character before the cursor",
       4,
       1,
       {"1", "2", kBackspace, "3", kEnter},
       true,
       13,
       "",
       {{4, 1, "? 13 "}},
       0},
      {"backspace follows an echo that wrapped",
       1,
       79,
       {"a", "b", "c", kBackspace, kBackspace, "x", kEnter},
       false,
       0,
       "ax",
       {{1, 79, "ax"}, {2, 1, " "}},
       0},
      {"backspace on an empty line does nothing",
       9,
       9,
       {kBackspace, "q", kEnter},
       false,
       0,
       "q",
       {{9, 9, "q"}},
       0},
      // "a" to "c" stay on row 25; "d" and "e" go to row 24, which scrolled.
      {"backspace on row 25 blanks where the character stands",
       25,
       78,
       {"a", "b", "c", "d", "e", kBackspace, kBackspace, kBackspace, kBackspace, kEnter},
       false,
       0,
       "a",
       {{25, 78, "a  "}, {24, 1, "  "}},
       0},
      {"kept exactly as typed, tab to the next eighth",
       10,
       4,
       {" ", "A", "b", kTab, "c", Key(ArrowLeft), " ", kEnter},
       false,
       0,
       " Ab     c ",
       {{10, 4, " Ab     c "}},
       0},
      {"a character outside the code page is refused",
       1,
       1,
       {"a", Key(UnknownKey), "b", kEnter},
       false,
       0,
       "ab",
       {{1, 1, "ab "}},
       1},
      {"Enter alone is an empty line", 1, 1, {kEnter}, false, 0, "", {}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Script script;
    for (const Key& key : c.keys) script.Press(key);
    Console& console = Use(std::move(script));
    console.PrintAt(c.row, c.column, "");
    if (c.number) {
      // Exact equality is intended, since the parser gives the double nearest to the typed digits.
      EXPECT_EQ(AskNumber(console), c.value);
    } else {
      EXPECT_EQ(AskLine(console), c.line);
    }
    // Trailing blanks in the expected text prove that Backspace cleared the echoed cell and did
    // not merely shorten the line.
    for (const Shown& shown : c.shown) {
      EXPECT_EQ(screen().TextAt(shown.row, shown.column, static_cast<int>(shown.text.size())),
                shown.text)
          << "row " << shown.row << ", column " << shown.column;
    }
    // Asking again after a refused number rings no bell; in this table only the key that cannot be
    // stored does.
    EXPECT_EQ(device_->bells().size(), c.bells);
  }
}

TEST_F(TypedEntryTest, EchoTakesTheCurrentColoursAndEnterEndsTheLine) {
  Console& console = Use(Script().Type(".08" + kEnter));
  console.PrintAt(22, 39, "");
  console.SetColour(15, 1);
  EXPECT_DOUBLE_EQ(AskNumber(console), 0.08);
  EXPECT_EQ(screen().AttributeAt(22, 39), Attribute(15, 1));
  // The prompt takes columns 39 and 40 and ".08" takes 41 to 43, so this is the last echoed digit,
  // while the check before it is the prompt's question mark.
  EXPECT_EQ(screen().AttributeAt(22, 43), Attribute(15, 1));
  // An accepted number gets just the line end that belongs to Enter; the extra one in AskNumber is
  // for refused lines.
  EXPECT_EQ(screen().row(), 23);
  EXPECT_EQ(screen().column(), 1);
}

// Each refused character rings once, so 257 typed characters give 2 bells. The tab after 250
// characters adds 5 blanks to reach 255; as that is no multiple of 8 it tries one more, which
// rings, and the first refusal ends the tab, so there is 1 bell and not one for each missing
// blank.
TEST_F(TypedEntryTest, LineHoldsAtMostTwoHundredFiftyFiveCharacters) {
  static const struct {
    const char* name;
    std::string typed;
    std::string line;
    std::size_t bells;
  } kCases[] = {
      {"the 256th and 257th characters ring", std::string(256, 'n') + "o", std::string(255, 'n'),
       2},
      {"a tab stops at the limit", std::string(250, 'n') + "\t", std::string(250, 'n') + "     ",
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Console& console = Use(Script().Type(c.typed + kEnter));
    EXPECT_EQ(AskLine(console), c.line);
    EXPECT_EQ(device_->bells().size(), c.bells);
  }
}

TEST_F(TypedEntryTest, CtrlCBreaksOffWithTheClosingSequence) {
  Console& console = Use(Script()
                             .Type("12")
                             .Press("\x03")
                             .Type("typed ahead")
                             .Wait(std::chrono::seconds(1))
                             .Type("x"));
  console.PrintAt(6, 1, "");
  // Catching by hand instead of using EXPECT_THROW lets the test read the exit status. FAIL is
  // reached only if AskNumber returns normally.
  try {
    AskNumber(console);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kExitFatal);
  }
  const TextScreen& seen = device_->screen();
  // The closing text follows the 4 cells of prompt and digits on the same row, without a line end
  // between them, and fills columns 5 to 11.
  EXPECT_EQ(seen.TextAt(6, 1, 11), "? 12*Break*");
  EXPECT_EQ(seen.TextAt(7, 1, 31), "Hit any key to return to system");
}

}  // namespace
}  // namespace tillbok
