/*
 * Runs the program from its opening screen into the tax rate and company name screens and checks
 * the files, screens, tones and exit status left behind. The key "2" opens the rate screen; there
 * "2" asks for a new rate and "1" keeps the old one, and the name screen that follows takes the
 * same two answers. Files stay from run to run within a test, so cases that compare a file either
 * write it beforehand or expect it to be overwritten.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <sys/resource.h>

#include "console/program_end.h"
#include "console/screen_image.h"
#include "program/record_file.h"
#include "tests/child_process.h"
#include "tests/fatal_report.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

using SettingsTest = Scenario;

// A stored rate is 16 bytes: the number in 8, then 8 blanks.
std::string StoredRate(double rate) { return EncodeReal(rate) + std::string(8, ' '); }

// The opening screen's "2", then the tax rate screen's "2" and the typed line.
Script TypeRate(std::string_view line) {
  return std::move(Script().Type("22").Type(line).Type(kEnter));
}

TEST_F(SettingsTest, TypedRateIsStoredAsTypedAndTheCompanyScreenFollows) {
  // No rate is scaled or refused for its size or sign: 8 stays 8 and -1 stays -1. An empty line
  // counts as 0.
  static const struct {
    const char* typed;
    double stored;
  } kCases[] = {{".08", 0.08}, {"6.5", 6.5}, {"", 0}, {"-1", -1}, {"8", 8}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Run(TypeRate(c.typed)), std::nullopt);
    EXPECT_EQ(ReadBytes(File("TAX.REC")), StoredRate(c.stored));
    EXPECT_TRUE(ShowsImage("COMPANY.000"));
    EXPECT_EQ(device().tones().size(), 32u) << "the typed rate is acknowledged";
  }
}

TEST_F(SettingsTest, RateIsTypedAtRowTwentyTwoInWhiteOnBlue) {
  TextScreen while_typing;
  // The keys are "2", "2" and then ".0", not the number 22.0. Without Enter the entry is still
  // open when the callback looks; "? " fills columns 39 and 40, so the typed text begins at 41.
  Run(Script().Type("22.0").Then([&] { while_typing = device().screen(); }));
  EXPECT_EQ(while_typing.TextAt(22, 39, 5), "? .0 ");
  EXPECT_EQ(while_typing.AttributeAt(22, 41), Attribute(15, 1));
  EXPECT_EQ(while_typing.AttributeAt(22, 39), Attribute(15, 1));
}

TEST_F(SettingsTest, RateThatIsNotANumberIsAskedAgain) {
  // TypeRate ends with Enter, so "8%" is refused before ".07" is typed at the new prompt.
  EXPECT_EQ(Run(TypeRate("8%").Type(".07" + kEnter)), std::nullopt);
  EXPECT_EQ(ReadBytes(File("TAX.REC")), StoredRate(0.07));
}

TEST_F(SettingsTest, KeepingTheRateLeavesTaxRecAlone) {
  EXPECT_EQ(Run(Script().Type("21")), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(File("TAX.REC")));
  EXPECT_TRUE(ShowsImage("COMPANY.000"));
  // The company screen's "1" goes to the main menu, which creates it empty.
  EXPECT_EQ(Run(Script().Type("211")), std::nullopt);
  // file_size throws when the file is missing, so a size of 0 also proves that the file was
  // created.
  EXPECT_EQ(std::filesystem::file_size(File("TAX.REC")), 0u);
  EXPECT_EQ(std::filesystem::file_size(File("CONAME.REC")), 0u);
}

TEST_F(SettingsTest, WrongKeysChirpAndBeepOnceOnTheRateScreenTwiceOnTheNameScreen) {
  Run(Script().Type("2X"));
  EXPECT_EQ(device().bells().size(), 1u);
  // Counts cover the whole run, the opening screen's key included, and begin again at zero with
  // the next run.
  EXPECT_EQ(device().tones().size(), 24u);
  Run(Script().Type("21X"));
  EXPECT_EQ(device().bells().size(), 2u);
  EXPECT_EQ(device().tones().size(), 24u) << "no chirp for the name screen's wrong key";
  Run(Script().Type("2q"));
  EXPECT_EQ(device().bells().size(), 1u) << "lower case is a wrong key";
}

TEST_F(SettingsTest, QuitFromEitherScreenStoresNothing) {
  EXPECT_EQ(Run(Script().Type("2Q")), kExitQuit);
  EXPECT_EQ(Run(Script().Type("21Q")), kExitQuit);
  // This is 8 more than the 24 tones of the keys "21X", where the last key gave none.
  EXPECT_EQ(device().tones().size(), 32u) << "the name screen's Q chirps too";
  // Both runs share the folder, so one check after them covers both.
  EXPECT_FALSE(std::filesystem::exists(File("TAX.REC")));
  EXPECT_FALSE(std::filesystem::exists(File("CONAME.REC")));
}

// The opening screen's "2", keep the rate, then the name screen's "2" and
// the typed name.
Script TypeName(std::string_view name) {
  return std::move(Script().Type("212").Type(name).Type(kEnter));
}

TEST_F(SettingsTest, TypedNameIsStoredBlankPaddedAndTheMainMenuFollows) {
  // The stored name is 74 bytes. Shorter names are filled up, 18 characters with 56 blanks; longer
  // ones are cut, so of 80 typed the 2 leading blanks and 72 of the 78 letters stay. A lower-case
  // "q" is a name, as only the capital quits.
  static const struct {
    const char* name;
    std::string typed;
    std::string stored;
  } kCases[] = {
      {"several words", "Corner Shop & Sons", "Corner Shop & Sons" + std::string(56, ' ')},
      {"lower-case q", "q", "q" + std::string(73, ' ')},
      {"Enter alone", "", std::string(74, ' ')},
      {"80 characters, leading blanks kept", "  " + std::string(78, 'N'),
       "  " + std::string(72, 'N')},
      {"a CP437 letter", "Caf\x82", "Caf\x82" + std::string(70, ' ')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Old contents of full length show up any byte the new name fails to overwrite.
    WriteBytes(File("CONAME.REC"), std::string(74, 'x'));
    EXPECT_EQ(Run(TypeName(c.typed)), std::nullopt);
    EXPECT_EQ(ReadBytes(File("CONAME.REC")), c.stored);
    EXPECT_TRUE(ShowsImage("SALES.001"));
    EXPECT_EQ(device().tones().size(), 40u) << "the typed name is acknowledged";
  }
}

TEST_F(SettingsTest, NameEntryClearsItsAreaInYellowOnBlack) {
  TextScreen while_typing;
  Run(Script().Type("212Ab").Then([&] { while_typing = device().screen(); }));
  EXPECT_EQ(while_typing.TextAt(22, 4, 74), "Ab" + std::string(72, ' '));
  EXPECT_EQ(while_typing.AttributeAt(22, 4), Attribute(14, 0));
  EXPECT_EQ(while_typing.AttributeAt(22, 77), Attribute(14, 0));
  EXPECT_EQ(while_typing.row(), 22);
  // The letters went to columns 4 and 5, so the cursor waits at 6.
  EXPECT_EQ(while_typing.column(), 6);
}

TEST_F(SettingsTest, NameQAloneQuitsWithoutStoring) {
  // Eight bytes are no full record, so even the same name stored again with its blanks would be
  // noticed.
  WriteBytes(File("CONAME.REC"), "Old Name");
  EXPECT_EQ(Run(TypeName("Q")), kExitQuit);
  EXPECT_EQ(ReadBytes(File("CONAME.REC")), "Old Name");
}

// The settings screens stop with the file layer's message and leave the
// stored settings as they were; each case runs in a child, as a user where
// permissions must refuse, or under a file-size limit standing for a full disk.
TEST_F(SettingsTest, FileFaultsStopTheSettingsWithTheirMessage) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void()> arrange;
    Script script;
    bool as_user;
    bool full_disk;
    std::string_view message;
  } kCases[] = {
      {"read-only rate file",
       [&] {
         // The file may be read but not written, while the folder is open to everyone, so the
         // refusal comes from the file itself.
         fs::permissions(File("TAX.REC"), fs::perms::owner_read | fs::perms::others_read);
         fs::permissions(dir(), fs::perms::all);
       },
       TypeRate(".05"), true, false, "Permission denied"},
      {"full disk under the rate", [] {}, TypeRate(".05"), false, true, "Disk full"},
      {"a folder in place of the name file, at the main menu",
       [&] { fs::create_directory(File("CONAME.REC")); }, Script().Type("1"), false, false,
       "Path/File access error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // remove_all takes away a file or a folder of that name and accepts that there may be neither.
    fs::remove_all(File("CONAME.REC"));
    WriteBytes(File("TAX.REC"), StoredRate(0.08));
    c.arrange();
    const std::string report = InChild([&] {
      // Trouble inside the child comes back as text in angle brackets, which fails the check on
      // the report below and is printed with it.
      if (c.as_user && !DropRoot()) return std::string("<could not drop root>");
      // Room for half the rate's record: the write stops part-way through it.
      const rlimit limit{8, 8};
      if (c.full_disk && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<no limit>");
      // The table is const, so the script is copied before the key for the report is added.
      Script script = c.script;
      if (Run(std::move(script.KeyAfterTheReport())) != kExitFatal) return std::string("<no stop>");
      return ReportLine(screen());
    });
    EXPECT_TRUE(report.starts_with(ReportStart(c.message))) << report;
    // The old rate must be whole even where the write could get only 8 of its 16 bytes out.
    EXPECT_EQ(ReadBytes(File("TAX.REC")), StoredRate(0.08));
    // The owner may write again, so the next case can store its starting rate when the tests do
    // not run as root.
    fs::permissions(File("TAX.REC"), fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
}  // namespace tillbok
