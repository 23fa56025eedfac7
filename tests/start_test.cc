/*
 * Checks the register's start and opening screen by playing key scripts to it on a scripted device
 * and reading back the tones, bells and screen cells. Run comes first in a check, since the device
 * and screen then show what the latest run left behind. A run whose script merely runs out gives
 * nullopt, while a failed image load gives kExitFatal and leaves a report on screen. The failure
 * tests remove or cut INITIAL.000 in the run's folder, before the run or in the middle of it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "console/screen_image.h"
#include "tests/fatal_report.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

using std::chrono::milliseconds;

using StartTest = Scenario;

// The screen memory an image puts on screen from the top-left cell.
std::string Cells(const std::string& image) { return image.substr(kImageHeaderBytes, 4000); }

// Keeping the result in one variable makes begin and end belong to the same object, whichever way
// memory() returns it.
std::string Memory(const TextScreen& screen) {
  const auto memory = screen.memory();
  return std::string(memory.begin(), memory.end());
}

TEST_F(StartTest, StartsWithCapsLockTheChirpAndTheOpeningScreen) {
  EXPECT_EQ(Run(Script()), std::nullopt);
  EXPECT_TRUE(device().caps_lock());
  ASSERT_EQ(device().tones().size(), 8u);
  // Each tone is 400 Hz above the last, so the eight climb from 40 Hz to 40 + 7 * 400 = 2840 Hz.
  int hz = 40;
  for (const auto& played : device().tones()) {
    EXPECT_EQ(played.tone.frequency_hz, hz);
    EXPECT_NEAR(std::chrono::duration<double>(played.tone.length).count(), 0.0275, 0.0005);
    hz += 400;
  }
  EXPECT_EQ(device().tones().front().at, Duration{0});
  EXPECT_TRUE(device().bells().empty());
  EXPECT_TRUE(ShowsImage("INITIAL.000"));
  // The start touches no record file: only the images are in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    EXPECT_NE(entry.path().extension(), ".REC") << entry.path();
  }
}

TEST_F(StartTest, KeyPressedDuringTheChirpIsTakenByTheFirstPoll) {
  // Eight tones of about 27.5 ms take some 220 ms, so a key at 50 ms arrives while the chirp still
  // sounds.
  EXPECT_EQ(Run(Script().Wait(milliseconds(50)).Type("Q")), std::nullopt);
  ASSERT_EQ(device().bells().size(), 2u);
  // The chirp holds the program; the key is answered as soon as it ends.
  EXPECT_EQ(device().bells()[0], ChirpHold());
  EXPECT_EQ(device().keys_left(), 0u);
}

TEST_F(StartTest, OpeningScreenBeepsTwiceForEveryOtherKey) {
  static const struct {
    const char* name;
    std::string key;
  } kCases[] = {
      {"Q", "Q"},
      {"lower-case 1-key neighbour", "q"},
      {"lower-case letter", "m"},
      {"arrow left", std::string(ArrowLeft)},
      {"arrow right", std::string(ArrowRight)},
      {"Enter", "\r"},
      {"Escape", "\x1b"},
      {"4", "4"},
      {"F1", FunctionKey(1)},
  };
  // Each case is a run of its own from the opening screen, with bells and tones counted afresh.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(Script().Press(c.key)), std::nullopt);
    EXPECT_EQ(device().bells().size(), 2u);
    EXPECT_EQ(device().tones().size(), 8u) << "only the start chirp";
    EXPECT_TRUE(ShowsImage("INITIAL.000"));
  }
}

TEST_F(StartTest, ChoicesChirpAndLeadToTheirScreens) {
  static const struct {
    const char* key;
    const char* image;
  } kCases[] = {{"1", "SALES.001"}, {"2", "TAX.000"}, {"3", "DATA.001"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Run(Script().Type(c.key)), std::nullopt);
    EXPECT_TRUE(device().bells().empty());
    EXPECT_EQ(device().tones().size(), 16u) << "the start chirp and the choice's";
    EXPECT_TRUE(ShowsImage(c.image));
  }
}

void ExpectAddress(const std::string& text) {
  // A failed ASSERT returns from this helper alone. That keeps the indexing below within the text,
  // but the calling test goes on.
  ASSERT_EQ(text.size(), 9u);
  EXPECT_EQ(text[4], ':');
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_TRUE(std::isdigit(text[i]) || (text[i] >= 'A' && text[i] <= 'F')) << text;
  }
}

TEST_F(StartTest, MissingOrShortOpeningImageStopsWithTheReport) {
  // Taken before the loop, because the cases overwrite or remove the folder's copy while the
  // expected cells must stay whole.
  const std::string image = BuiltImage("INITIAL.000");
  const struct {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    std::string_view message;
    std::size_t bytes_shown;  // of the image's cells, left on screen above the report
  } kCases[] = {
      {"missing", std::nullopt, "File not found", 0},
      {"shorter than its stated length", image.substr(0, kImageHeaderBytes + 480), "Bad file mode",
       160},
      {"shorter than its header", std::string("\xFD\x00\xB8", 3), "Bad file mode", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.file) {
      WriteBytes(File("INITIAL.000"), *c.file);
    } else {
      std::filesystem::remove(File("INITIAL.000"));
    }
    EXPECT_EQ(Run(std::move(Script().KeyAfterTheReport())), kExitFatal);
    // The cut image holds 480 bytes of cells, three rows of 160, but the report begins on row 2,
    // so just row 1 can be compared. Where no bytes are shown, both sides are empty and equal.
    EXPECT_EQ(Memory(screen()).substr(0, c.bytes_shown), Cells(image).substr(0, c.bytes_shown));
    // The report follows at the cursor, which the start left at row 1.
    const std::string expected = ReportStart(c.message);
    // Columns count from 1, so a text of n characters from column 1 is followed by the address at
    // column n + 1.
    EXPECT_EQ(Text(2, 1, static_cast<int>(expected.size())), expected);
    ExpectAddress(Text(2, static_cast<int>(expected.size()) + 1, 9));
    EXPECT_EQ(Text(4, 1, 31), "Hit any key to return to system");
    EXPECT_EQ(screen().row(), 5);
    EXPECT_EQ(report(), Text(2, 1, static_cast<int>(expected.size()) + 9));
  }
}

TEST_F(StartTest, ImageThatVanishesWhileTheScreenWaitsStopsTheProgram) {
  const auto image = File("INITIAL.000");
  // The first drawing is over long before 3 s, so a fatal end shows that the image is needed again
  // after it; with the file in place, "1" is a valid choice.
  EXPECT_EQ(Run(Script()
                    .Wait(milliseconds(3000))
                    .Then([image] { std::filesystem::remove(image); })
                    .Wait(milliseconds(3000))
                    .Type("1")),
            kExitFatal);
  EXPECT_NE(Text(2, 1, 80).find("File not found"), std::string::npos) << Text(2, 1, 80);
}

TEST_F(StartTest, SameFailureSiteGivesTheSameAddress) {
  std::filesystem::remove(File("INITIAL.000"));
  Run(std::move(Script().KeyAfterTheReport()));
  // Copied out before the second run, which puts its own report on the same row.
  const std::string first = Text(2, 56, 9);
  Run(std::move(Script().KeyAfterTheReport()));
  EXPECT_EQ(Text(2, 56, 9), first);
}

}  // namespace
}  // namespace tillbok
