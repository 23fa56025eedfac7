/*
 * Types scripted keys into the program and checks what the main menu leaves on the screen, among
 * the sounds and in the shop folder. Every script starts with "1", which makes the record files
 * and brings up the menu, so the second character is the menu key. Run gives back an exit status
 * when the program ended and nullopt when it was still going at the end of the script. State in
 * the middle of a run is caught by Then steps, which copy the screen into locals that must outlive
 * Run. Tests that need a damaged or altered shop change its folder before they call Run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "console/console.h"
#include "console/program_end.h"
#include "console/screen_image.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

using std::chrono::milliseconds;

using MainMenuTest = Scenario;

// 24 characters with the blanks at both ends, so on row 5 from column 29 the notice covers columns
// 29 to 52.
constexpr std::string_view kBadEntry = " BAD ENTRY!  TRY AGAIN! ";

// Leaves out the screen images such as SALES.001, which share the folder. The set sorts the names,
// so the order in which the folder is listed does not matter.
std::set<std::string> RecordFiles(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".REC") names.insert(entry.path().filename());
  }
  return names;
}

TEST_F(MainMenuTest, FirstEntryCreatesTheFiveEmptyFilesAndShowsTheMenu) {
  EXPECT_EQ(Run(Script().Type("1")), std::nullopt);
  EXPECT_EQ(RecordFiles(dir()), (std::set<std::string>{"CONAME.REC", "EXEMPT1.REC", "LASTDOLL.REC",
                                                       "SALES.REC", "TAX.REC"}));
  for (const auto& name : RecordFiles(dir())) {
    EXPECT_EQ(std::filesystem::file_size(File(name)), 0u) << name;
    EXPECT_EQ(std::filesystem::status(File(name)).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
  }
  EXPECT_TRUE(ShowsImage("SALES.001"));
  EXPECT_TRUE(device().caps_lock());
}

TEST_F(MainMenuTest, RetrievalReadsTheDayTotalsCreatingTheirFile) {
  Run(Script().Type("12"));
  EXPECT_TRUE(RecordFiles(dir()).contains("DAYTOTAL.REC"));
  EXPECT_EQ(std::filesystem::file_size(File("DAYTOTAL.REC")), 0u);
}

TEST_F(MainMenuTest, QuitClearsTheScreenAndEndsWithStatusZero) {
  EXPECT_EQ(Run(Script().Type("1Q")), kExitQuit);
  EXPECT_EQ(report(), "");
  EXPECT_EQ(Text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(AttributeAt(12, 40), Attribute(7, 0));
  // The menu key is acknowledged before it is acted on.
  EXPECT_EQ(device().tones().size(), 24u);
}

TEST_F(MainMenuTest, WrongKeyShowsTheNoticeForTwoSeconds) {
  // Looks at the screen just before and just after the 36 ticks are up; the
  // chirp for the key comes first.
  constexpr Duration kMargin = milliseconds(20);
  TextScreen before_end;
  TextScreen after_end;
  Script script;
  // The first look falls 20 ms before the notice should end, and the wait of twice the margin puts
  // the second 20 ms after it.
  script.Type("1X")
      .Wait(ChirpHold() + PauseLength(2) - kMargin)
      .Then([&] { before_end = device().screen(); })
      .Wait(2 * kMargin)
      .Then([&] { after_end = device().screen(); });
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(device().bells().size(), 1u);
  EXPECT_EQ(device().tones().size(), 24u) << "the chirp comes whatever the key";
  EXPECT_EQ(before_end.TextAt(5, 29, 24), kBadEntry);
  EXPECT_EQ(before_end.AttributeAt(5, 29), Attribute(15, 4));
  EXPECT_EQ(before_end.AttributeAt(5, 52), Attribute(15, 4));
  // Then the menu is shown again over the notice and waits.
  EXPECT_TRUE(tillbok::ShowsImage(after_end, "SALES.001"));
}

TEST_F(MainMenuTest, KeyDuringTheNoticeEndsItAndIsTheNextMenuKey) {
  EXPECT_EQ(Run(Script().Type("1XQ")), kExitQuit);
  // The notice would last two seconds if left alone, so less than one second on the clock shows
  // that the Q cut it short.
  EXPECT_LT(device().Now(), milliseconds(1000));
  EXPECT_EQ(device().bells().size(), 1u);
}

TEST_F(MainMenuTest, LowerCaseLettersAreWrongKeys) {
  for (const char* key : {"q", "m", "5", "\r"}) {
    SCOPED_TRACE(key);
    TextScreen during_notice;
    // The screen is copied inside the script because the menu replaces the notice later. The bell
    // count of 1 has to hold for each key, so sounds must not add up from one Run to the next.
    Run(Script().Type("1").Type(key).Then([&] { during_notice = device().screen(); }));
    EXPECT_EQ(during_notice.TextAt(5, 29, 24), kBadEntry);
    EXPECT_EQ(device().bells().size(), 1u);
  }
}

TEST_F(MainMenuTest, InformationScreenLeadsBackToTheMenuOrQuits) {
  EXPECT_EQ(Run(Script().Type("13")), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.002"));

  // A wrong key there chirps and beeps once, with no notice.
  EXPECT_EQ(Run(Script().Type("13X")), std::nullopt);
  EXPECT_EQ(device().bells().size(), 1u);
  // "1" and one menu key make 24 tones in the tests above, so the X adds 8.
  EXPECT_EQ(device().tones().size(), 32u);
  EXPECT_TRUE(ShowsImage("SALES.002"));

  // "M" runs the whole reload again: a file removed meanwhile comes back.
  const auto tax = File("TAX.REC");
  // The removal is a step after "13", when the first entry has already made TAX.REC. Only the
  // reload that M starts can then bring it back.
  EXPECT_EQ(Run(Script().Type("13").Then([tax] { std::filesystem::remove(tax); }).Type("M")),
            std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(tax));
  EXPECT_TRUE(ShowsImage("SALES.001"));

  EXPECT_EQ(Run(Script().Type("13Q")), kExitQuit);
}

TEST_F(MainMenuTest, MenuImageGoesToTheTopLeftWhateverItsHeaderSays) {
  const std::string built = BuiltImage("SALES.001");
  // 3840 bytes are 24 rows of 80 cells at two bytes a cell. The header written below gives 160,
  // one row, yet the cells are expected from the first byte of screen memory.
  const std::string cells = built.substr(kImageHeaderBytes, 3840);
  WriteBytes(File("SALES.001"),
             EncodeImageHeader({kImageMarker, kImageSegment, 160, 3840}) + cells);
  Run(Script().Type("1"));
  const auto memory = screen().memory();
  EXPECT_EQ(std::string(memory.begin(), memory.begin() + 3840), cells);
}

TEST_F(MainMenuTest, ReloadReadsTheFilesInItsOrder) {
  // A rate file that cannot be read stops the reload after the sales file is
  // made and before the exempt total and the name are read.
  std::filesystem::create_directory(File("TAX.REC"));
  EXPECT_EQ(Run(std::move(Script().Type("1").KeyAfterTheReport())), kExitFatal);
  // LASTDOLL.REC and SALES.REC come before the rate file in the reload, EXEMPT1.REC and CONAME.REC
  // after it, so which files exist shows how far it got.
  EXPECT_TRUE(std::filesystem::exists(File("LASTDOLL.REC")));
  EXPECT_TRUE(std::filesystem::exists(File("SALES.REC")));
  EXPECT_FALSE(std::filesystem::exists(File("EXEMPT1.REC")));
  EXPECT_FALSE(std::filesystem::exists(File("CONAME.REC")));
}

TEST_F(MainMenuTest, MissingMenuImageStopsTheProgram) {
  std::filesystem::remove(File("SALES.001"));
  EXPECT_EQ(Run(std::move(Script().Type("1").KeyAfterTheReport())), kExitFatal);
  EXPECT_EQ(Text(2, 1, 14), "File not found");
}

}  // namespace
}  // namespace tillbok
