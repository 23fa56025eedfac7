#include "console/typed_entry.h"

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "console/scripted_device.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

const std::string kEnter = "\r";
const std::string kBackspace = "\b";

class TypedEntryTest : public ::testing::Test {
 protected:
  Console& Use(Script script) {
    device_ = std::make_unique<ScriptedDevice>(std::move(script));
    console_ = std::make_unique<Console>(*device_, dir_.path());
    return *console_;
  }
  const TextScreen& screen() const { return console_->screen(); }

  TempDir dir_;
  std::unique_ptr<ScriptedDevice> device_;
  std::unique_ptr<Console> console_;
};

TEST_F(TypedEntryTest, NumberIsEchoedAfterThePromptInTheCurrentColours) {
  Console& console = Use(Script().Type(".08" + kEnter));
  console.PrintAt(22, 39, "");
  console.SetColour(15, 1);
  EXPECT_DOUBLE_EQ(AskNumber(console), 0.08);
  EXPECT_EQ(screen().TextAt(22, 39, 6), "? .08 ");
  EXPECT_EQ(screen().AttributeAt(22, 43), Attribute(15, 1));
  EXPECT_EQ(screen().row(), 23);
  EXPECT_EQ(screen().column(), 1);
}

TEST_F(TypedEntryTest, EmptyLineIsZeroWithoutComplaint) {
  Console& console = Use(Script().Type("   " + kEnter));
  console.PrintAt(5, 1, "");
  EXPECT_EQ(AskNumber(console), 0);
  EXPECT_EQ(screen().TextAt(6, 1, 15), std::string(15, ' '));
}

TEST_F(TypedEntryTest, RefusedLineNearTheBottomIsAnsweredOnRowTwentyFourWithAScroll) {
  Console& console = Use(Script().Type("12AB" + kEnter + "5" + kEnter));
  console.PrintAt(22, 39, "");
  EXPECT_EQ(AskNumber(console), 5);
  // The message lands on row 24 and the screen scrolls twice in all.
  EXPECT_EQ(screen().TextAt(20, 39, 6), "? 12AB");
  EXPECT_EQ(screen().TextAt(22, 1, 15), "Redo from start");
  EXPECT_EQ(screen().TextAt(23, 1, 3), "? 5");
  EXPECT_EQ(screen().row(), 24);
}

TEST_F(TypedEntryTest, RefusedLinesInTheMiddleOfTheScreen) {
  static const char* const kRefused[] = {"1,2", "1.2.3", "ten", "1 2"};
  for (const char* line : kRefused) {
    SCOPED_TRACE(line);
    Console& console = Use(Script().Type(line + kEnter + "7" + kEnter));
    console.PrintAt(5, 10, "");
    EXPECT_EQ(AskNumber(console), 7);
    EXPECT_EQ(screen().TextAt(7, 1, 15), "Redo from start");
    EXPECT_EQ(screen().TextAt(8, 1, 3), "? 7");
  }
}

TEST_F(TypedEntryTest, NumberTooLargeForADoubleSaysOverflowFirst) {
  Console& console = Use(Script().Type("1E400" + kEnter + "-2.5" + kEnter));
  console.PrintAt(3, 1, "");
  EXPECT_EQ(AskNumber(console), -2.5);
  EXPECT_EQ(screen().TextAt(5, 1, 8), "Overflow");
  EXPECT_EQ(screen().TextAt(6, 1, 15), "Redo from start");
  EXPECT_EQ(screen().TextAt(7, 1, 6), "? -2.5");
}

TEST_F(TypedEntryTest, BackspaceRemovesTheCharacterBeforeTheCursor) {
  Console& console = Use(Script().Type("12" + kBackspace + "3" + kEnter));
  console.PrintAt(4, 1, "");
  EXPECT_EQ(AskNumber(console), 13);
  EXPECT_EQ(screen().TextAt(4, 1, 5), "? 13 ");
}

TEST_F(TypedEntryTest, BackspaceFollowsAnEchoThatWrapped) {
  Console& console = Use(Script().Type("abc" + kBackspace + kBackspace + "x" + kEnter));
  console.PrintAt(1, 79, "");
  EXPECT_EQ(AskLine(console), "ax");
  EXPECT_EQ(screen().TextAt(1, 79, 2), "ax");
  EXPECT_EQ(screen().CharAt(2, 1), ' ');
  // Backspace on an empty line does nothing.
  Use(Script().Type(kBackspace + "q" + kEnter));
  console_->PrintAt(9, 9, "");
  EXPECT_EQ(AskLine(*console_), "q");
  EXPECT_EQ(screen().CharAt(9, 9), 'q');
}

TEST_F(TypedEntryTest, BackspaceOnRowTwentyFiveBlanksWhereTheCharacterStands) {
  Console& console =
      Use(Script().Type("abcde" + kBackspace + kBackspace + kBackspace + kBackspace + kEnter));
  console.PrintAt(25, 78, "");
  EXPECT_EQ(AskLine(console), "a");
  // "a" to "c" stayed on row 25; "d" and "e" went to row 24, which scrolled.
  EXPECT_EQ(screen().TextAt(25, 78, 3), "a  ");
  EXPECT_EQ(screen().TextAt(24, 1, 2), "  ");
}

TEST_F(TypedEntryTest, LineIsKeptExactlyAsTypedAndTabFillsToTheNextEighth) {
  Console& console =
      Use(Script().Type(" Ab").Press("\t").Type("c").Press(ArrowLeft).Type(" " + kEnter));
  console.PrintAt(10, 4, "");
  EXPECT_EQ(AskLine(console), " Ab     c ");
  EXPECT_EQ(screen().TextAt(10, 4, 10), " Ab     c ");
}

TEST_F(TypedEntryTest, KeysThatTypeNoCharacterLeaveTheLineAsItIs) {
  static const struct {
    const char* name;
    std::string_view key;
    std::size_t bells;
  } kCases[] = {
      {"arrow, ignored", ArrowLeft, 0},
      {"character outside the code page, refused", kUnknownKey, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Console& console = Use(Script().Type("a").Press(c.key).Type("b" + kEnter));
    EXPECT_EQ(AskLine(console), "ab");
    EXPECT_EQ(screen().TextAt(1, 1, 3), "ab ");
    EXPECT_EQ(device_->bells().size(), c.bells);
  }
}

TEST_F(TypedEntryTest, EnterAloneIsAnEmptyLine) {
  Console& console = Use(Script().Type(kEnter));
  EXPECT_EQ(AskLine(console), "");
  EXPECT_EQ(screen().row(), 2);
}

TEST_F(TypedEntryTest, TheTwoHundredFiftySixthCharacterIsRefusedWithTheBell) {
  Console& console = Use(Script().Type(std::string(256, 'n') + "o" + kEnter));
  const std::string line = AskLine(console);
  EXPECT_EQ(line, std::string(255, 'n'));
  EXPECT_EQ(device_->bells().size(), 2u);
}

TEST_F(TypedEntryTest, TabStopsAtTheLimit) {
  Console& console = Use(Script().Type(std::string(250, 'n')).Press("\t").Type(kEnter));
  EXPECT_EQ(AskLine(console), std::string(250, 'n') + std::string(5, ' '));
  EXPECT_EQ(device_->bells().size(), 1u);
}

TEST_F(TypedEntryTest, CtrlCBreaksOffWithTheClosingSequence) {
  Console& console = Use(Script()
                             .Type("12")
                             .Press("\x03")
                             .Type("typed ahead")
                             .Wait(std::chrono::seconds(1))
                             .Type("x"));
  console.PrintAt(6, 1, "");
  try {
    AskNumber(console);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kExitFatal);
  }
  const TextScreen& seen = device_->screen();
  EXPECT_EQ(seen.TextAt(6, 1, 11), "? 12*Break*");
  EXPECT_EQ(seen.TextAt(7, 1, 31), "Hit any key to return to system");
}

}  // namespace
}  // namespace tillbok
