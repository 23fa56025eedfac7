/*
 * Drives a console through a scripted device and checks what ends up on the screen, at the printer
 * and on the device's clock. A test first calls Use with a script of keys, waits and hang-ups,
 * then calls the console and compares the results. Written cells are read from the console's own
 * screen, while what a user would see is read from the device's copy as last presented. Calls that
 * end the program throw ProgramEnd, so those tests catch it and look at its status or report.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "console/screen_image.h"
#include "console/scripted_device.h"
#include "tests/child_process.h"
#include "tests/console_fixture.h"
#include "tests/temp_dir.h"
#include "tests/waiting_keys.h"

namespace tillbok {
namespace {

using std::chrono::milliseconds;

class ConsoleTest : public ConsoleFixture {
 protected:
  // An image whose cells are all `fill` in attribute 0x1F, `length` bytes
  // long, placed at `start` by its header.
  void WriteImage(std::string_view name, int start, int length, char fill) {
    // Cells are pairs of a character and its attribute, so the loop steps by two. An odd length
    // makes one byte too many, which the resize cuts off.
    std::string cells;
    for (int i = 0; i < length; i += 2) cells += std::string{fill, '\x1F'};
    cells.resize(length);
    WriteBytes(dir_.path() / name,
               EncodeImageHeader({kImageMarker, kImageSegment, static_cast<std::uint16_t>(start),
                                  static_cast<std::uint16_t>(length)}) +
                   cells);
  }
};

TEST_F(ConsoleTest, ImageGoesToItsHeaderOffsetOrToTheTopLeftCell) {
  Use(Script());
  // Offset 160 is one row of 80 two-byte cells, so the image starts at row 2, column 1. Its 3840
  // bytes fill 24 rows and end exactly at row 25, column 80.
  WriteImage("OFFSET.IMG", 160, 3840, 'A');
  console_->ShowScreen("OFFSET.IMG");
  EXPECT_EQ(console_->screen().CharAt(1, 1), ' ');
  EXPECT_EQ(console_->screen().CharAt(2, 1), 'A');
  EXPECT_EQ(console_->screen().AttributeAt(25, 80), 0x1F);
  console_->ClearScreen();
  // From the top-left cell the same 24 rows end at row 24, so row 25 keeps the blanks of the
  // clear.
  console_->ShowScreen("OFFSET.IMG", Placement::kTopLeft);
  EXPECT_EQ(console_->screen().CharAt(1, 1), 'A');
  EXPECT_EQ(console_->screen().CharAt(25, 1), ' ');
}

TEST_F(ConsoleTest, ImageBytesBeyondTheScreenAreDroppedAndTheRestIgnored) {
  Use(Script());
  // The screen holds 4000 bytes, so 96 of these 4096 have no cell to go to. The text appended
  // below lies past the length in the header.
  WriteImage("BIG.IMG", 0, 4096, 'B');
  std::string bytes = ReadBytes(dir_.path() / "BIG.IMG") + "trailing bytes";
  WriteBytes(dir_.path() / "BIG.IMG", bytes);
  console_->ShowScreen("BIG.IMG");
  EXPECT_EQ(console_->screen().CharAt(25, 80), 'B');
  EXPECT_EQ(console_->screen().row(), 1) << "the cursor is not moved";
}

TEST_F(ConsoleTest, CursorAndColoursSurviveShowingAnImage) {
  Use(Script());
  WriteImage("ANY.IMG", 0, 4000, 'C');
  console_->SetColour(14, 1);
  // Leaves the cursor at row 7, column 10, where "y" must land in colours 14 on 1 even though the
  // image has covered "x".
  console_->PrintAt(7, 9, "x");
  console_->ShowScreen("ANY.IMG");
  console_->WriteText("y");
  EXPECT_EQ(console_->screen().CharAt(7, 10), 'y');
  EXPECT_EQ(console_->screen().AttributeAt(7, 10), Attribute(14, 1));
}

// Keys typed together are answered without a wait between them, the file
// unchanged; the image still goes over whatever was written on it meanwhile,
// at the place asked for.
TEST_F(ConsoleTest, WaitKeyOnScreenShowsTheImageBeforeEveryKeyTypedAhead) {
  Use(Script().Type("abc"));
  WriteImage("HALF.IMG", 160, 2000, 'H');
  EXPECT_EQ(console_->WaitKeyOnScreen("HALF.IMG"), "a");
  // This changes the screen memory, so it no longer equals the copy kept with the last image, and
  // the next call must read the file again although the file has not changed.
  console_->PrintAt(2, 1, "written over");
  EXPECT_EQ(console_->WaitKeyOnScreen("HALF.IMG"), "b");
  EXPECT_EQ(device_->screen().TextAt(2, 1, 12), std::string(12, 'H'));
  // Same file and same cells, but another placement, which alone is enough to have the image
  // copied again.
  EXPECT_EQ(console_->WaitKeyOnScreen("HALF.IMG", Placement::kTopLeft), "c");
  EXPECT_EQ(device_->screen().CharAt(1, 1), 'H');
  EXPECT_EQ(device_->Now(), Duration{0});
}

TEST_F(ConsoleTest, ImageThatIsNoRegularFileStopsAtOnceUnread) {
  WaitingKeys keys("1");
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } kCases[] = {
      {"named pipe without a writer", [](const auto& image) { mkfifo(image.c_str(), 0600); }},
      {"link to a terminal",
       [&](const auto& image) { std::filesystem::create_symlink(keys.device(), image); }},
      {"folder", [](const auto& image) { std::filesystem::create_directory(image); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path image = dir_.path() / "ODD.IMG";
    // Every case uses the same name, so the previous one goes first. For the link this removes the
    // link itself and not the terminal it points to.
    std::filesystem::remove_all(image);
    c.make(image);
    Use(std::move(Script().KeyAfterTheReport()));
    const std::string report = InChild([&] {
      alarm(1);  // a hang guard: a blocked open or read ends the child
      try {
        console_->ShowScreen("ODD.IMG");
      } catch (const ProgramEnd& end) {
        return end.report.substr(0, end.report.find(" in "));
      }
      return std::string("<no stop>");
    });
    EXPECT_EQ(report, "Bad file mode");
  }
  EXPECT_EQ(keys.Unread(), "1") << "the key typed on the terminal is still the clerk's";
}

TEST_F(ConsoleTest, PauseLastsItsTicksWhenNoKeyComes) {
  // Ticks are 18 a second plus a fifth of the seconds, rounded: 2 gives 36 + 0, 3 gives 54 + 1, 4
  // gives 72 + 1 and 6 gives 108 + 1.
  static const struct {
    int seconds;
    int ticks;
  } kCases[] = {{2, 36}, {3, 55}, {4, 73}, {6, 109}};
  for (const auto& c : kCases) {
    EXPECT_EQ(PauseTicks(c.seconds), c.ticks) << c.seconds;
    Use(Script());
    console_->Pause(c.seconds);
    EXPECT_NEAR(std::chrono::duration<double>(device_->Now()).count(), c.ticks / 18.2, 1e-3);
  }
}

TEST_F(ConsoleTest, KeyDuringAPauseEndsItAndIsTheNextKeyRead) {
  // The full pause would last 36 ticks, about 1.98 seconds, so a clock at 500 ms shows that the
  // key ended it. Pause only asks whether a key is waiting and does not take it.
  Use(Script().Wait(milliseconds(500)).Type("1"));
  console_->Pause(2);
  EXPECT_EQ(device_->Now(), milliseconds(500));
  EXPECT_EQ(console_->WaitKey(), "1");
  EXPECT_EQ(device_->Now(), milliseconds(500)) << "no second key press needed";
}

TEST_F(ConsoleTest, WaitKeyWaitsForTheKeyToArrive) {
  Use(Script().Wait(milliseconds(2500)).Press(ArrowLeft));
  // The key is a NUL followed by K. The length must be given, or the string would end at the NUL
  // and be empty.
  EXPECT_EQ(console_->WaitKey(), std::string("\0K", 2));
  EXPECT_EQ(device_->Now(), milliseconds(2500));
  EXPECT_THROW(console_->WaitKey(), ScriptEnded);
}

TEST_F(ConsoleTest, PrinterLinesFollowTheEightyColumnRules) {
  Use(Script());
  // The first line ends at column 1 and the 70 letters leave column 71, with 10 places free. The
  // 13 characters do not fit and start a new line, leaving column 14. The 85 letters do not fit
  // there either, so they start a new line and wrap after 80.
  ASSERT_TRUE(console_->PrinterLine("SALE # 7 "));
  ASSERT_TRUE(console_->PrinterLine(std::string(70, 'a'), LineEnd::kNo));
  ASSERT_TRUE(console_->PrinterLine("0123456789ABC", LineEnd::kNo));
  ASSERT_TRUE(console_->PrinterLine(std::string(85, 'z')));
  EXPECT_EQ(device_->printed(), "SALE # 7 \r\n" + std::string(70, 'a') + "\r\n0123456789ABC" +
                                    "\r\n" + std::string(80, 'z') + "\r\nzzzzz\r\n");
}

TEST_F(ConsoleTest, FailedPrinterLineCanBeSentAgainUnchanged) {
  Use(Script());
  // Leaves column 76 with 5 places free, so the next line's bytes begin with CR LF. The repeated
  // call must continue those held bytes: the break appears once in the output.
  ASSERT_TRUE(console_->PrinterLine(std::string(75, 'a'), LineEnd::kNo));
  device_->FailPrinter(1);
  EXPECT_FALSE(console_->PrinterLine("0123456789"));
  EXPECT_TRUE(console_->PrinterLine("0123456789"));
  EXPECT_EQ(device_->printed(), std::string(75, 'a') + "\r\n0123456789\r\n");
}

TEST_F(ConsoleTest, TodayIsMonthDayYear) {
  EXPECT_EQ(Use(Script(), CalendarDate{2027, 3, 9}).Today(), "03-09-2027");
}

TEST_F(ConsoleTest, QuitClearsTheScreenInGreyOnBlack) {
  Use(Script());
  console_->SetColour(15, 4);
  console_->PrintAt(3, 3, "left over");
  try {
    console_->QuitProgram();
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kExitQuit);
  }
  EXPECT_EQ(device_->screen().TextAt(3, 3, 9), "         ");
  EXPECT_EQ(device_->screen().AttributeAt(3, 3), Attribute(7, 0));
}

TEST_F(ConsoleTest, FatalStopReportsAtTheCursorDiscardsWaitingKeysAndWaitsForOne) {
  // "a" and "b" are typed ahead and thrown away; "c" ends the program.
  Use(Script().Type("ab").Wait(milliseconds(2000)).Type("c"));
  console_->SetColour(15, 1);
  // Puts the cursor on row 24, so the line end that opens the report already scrolls.
  console_->PrintAt(24, 40, "");
  try {
    console_->FatalStop("Disk full");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.status, kExitQuit);
  }
  EXPECT_EQ(device_->keys_left(), 0u);
  // The closing sequence discards keys after its 500 ms delay, when "a" and "b" are waiting and
  // "c" has yet to come.
  EXPECT_GE(device_->Now(), milliseconds(2000));
  // Each line end on row 24 scrolled the window.
  const TextScreen& screen = device_->screen();
  // The report is written on row 24 and three more line ends lift it to row 21: its own, the one
  // before the closing prompt and the one after the key. Only the last moves the prompt, from row
  // 24 to 23.
  EXPECT_EQ(screen.TextAt(21, 1, 50), "Disk full in line 0 of module TILLBOK  at address ");
  EXPECT_EQ(screen.TextAt(23, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(screen.AttributeAt(23, 1), Attribute(15, 1));
  EXPECT_EQ(screen.row(), 24);
}

// A terminal that hangs up can never give the key a wait is for: whatever
// waits ends the program then, with no closing delay or key, and the key
// typed after the hang-up is never read.
TEST_F(ConsoleTest, KeyboardThatGoesEndsEveryWaitAtOnce) {
  WriteImage("ANY.IMG", 0, 4000, 'C');
  const struct {
    const char* name;
    std::function<void(Console&)> wait;
    std::string_view report;
  } kCases[] = {
      {"WaitKey", [](Console& console) { console.WaitKey(); }, "Device unavailable"},
      {"WaitKeyOnScreen", [](Console& console) { console.WaitKeyOnScreen("ANY.IMG"); },
       "Device unavailable"},
      {"Pause", [](Console& console) { console.Pause(6); }, "Device unavailable"},
      {"the closing wait of a fatal stop", [](Console& console) { console.FatalStop("Disk full"); },
       "Disk full"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Use(Script().Wait(milliseconds(1000)).HangUp().Type("1"));
    try {
      c.wait(*console_);
      ADD_FAILURE() << "the wait returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kExitFatal);
      EXPECT_EQ(end.report.substr(0, end.report.find(" in ")), c.report);
    }
    // Equality shows that no closing delay follows the hang-up. In the fatal stop case the 500 ms
    // delay has passed before the hang-up, which then ends the wait for a key.
    EXPECT_EQ(device_->Now(), milliseconds(1000));
    EXPECT_EQ(device_->keys_left(), 1u);
  }
}

TEST_F(ConsoleTest, FatalStopReportPiecesWrapAsSeparateItems) {
  // The key must come after the 500 ms closing delay, or it would be discarded with the waiting
  // keys and leave nothing to end the wait.
  Use(Script().Wait(std::chrono::seconds(1)).Type("x"));
  console_->PrintAt(10, 60, "");
  EXPECT_THROW(console_->FatalStop(std::string(70, 'm')), ProgramEnd);
  const TextScreen& screen = device_->screen();
  // The 70 letters, " in ", "line " and "0" take 70 + 4 + 5 + 1 = 80 columns and fill the row
  // exactly, so " of " is the first piece to move to the next one.
  EXPECT_EQ(screen.TextAt(11, 1, 80), std::string(70, 'm') + " in line 0");
  EXPECT_EQ(screen.TextAt(12, 1, 31), " of module TILLBOK  at address ");
}

// The screens' own mistakes (a place off the screen, a colour out of range)
// end the register as every failure nothing handles does, with the report
// on the screen; nothing is written.
TEST_F(ConsoleTest, CallerMistakeIsAFatalStopIllegalFunctionCall) {
  const struct {
    const char* name;
    std::function<void(Console&)> call;
  } kCases[] = {
      {"SetColour 32 on 1", [](Console& console) { console.SetColour(32, 1); }},
      {"SetColour 7 on 8", [](Console& console) { console.SetColour(7, 8); }},
      {"PrintAt row 26", [](Console& console) { console.PrintAt(26, 1, "x"); }},
      {"PrintAt column 81", [](Console& console) { console.PrintAt(1, 81, "x"); }},
      {"PrintNumberAt row 0", [](Console& console) { console.PrintNumberAt(0, 5, "1"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Use(std::move(Script().KeyAfterTheReport()));
    try {
      c.call(*console_);
      ADD_FAILURE() << "the call returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kExitFatal);
      EXPECT_EQ(end.report.substr(0, end.report.find(" in ")), "Illegal function call");
    }
    // PrintAt checks the place before it writes, so "x" never reaches the screen. The report
    // starts with a line end and so leaves row 1 alone.
    EXPECT_EQ(device_->screen().TextAt(1, 1, 80).find('x'), std::string::npos);
  }
}

}  // namespace
}  // namespace tillbok
