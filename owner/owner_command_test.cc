/*
 * Runs whole command lines through RunWords and checks the exit status, the text on both streams
 * and the files left behind. The tests work in temporary folders, many of them filled by
 * WriteAgreeingShop, whose shop holds three sales. Where a word must refuse, a FolderSnapshot from
 * before the run is compared with one from after it, or the folder is checked to be still empty.
 * Unwrapped undoes the line wrapping, so that a long message can be compared as one line whatever
 * the length of the temporary path.
 */
#include "owner/owner_command.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "store/printer_setting.h"
#include "store/restore_marker.h"
#include "store/shop_files.h"
#include "tests/owner_csv_reader.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// Runs in an empty folder, which also shows that help needs no shop.
TEST(OwnerCommandTest, HelpListsTheWordsAndAWrongWordIsRefused) {
  TempDir shop;
  const CommandResult help = RunWords({"--help"}, shop.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The line end in each text pins the end of the usage: "tillbok check" with something added
  // after it would not be found.
  for (const char* word :
       {"tillbok export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE]\n", "tillbok check\n",
        "tillbok day [DATE | --from DATE [--to DATE]] [--print [--long-range]]\n",
        "tillbok repair\n", "tillbok backup DIR\n", "tillbok restore [--other-till] BACKUP\n",
        "tillbok printer [line | escpos WIDTH [--drawer]]\n", "tillbok --version\n"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // Help wraps the descriptions but not the usages, so this also fails when a usage in the table
  // grows too long.
  for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
  const CommandResult wrong = RunWords({"exprot", "sales.csv"}, shop.path());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "tillbok: no word \"exprot\"; tillbok --help lists them\n");

  // The program's name alone must lead to the register. The cast only satisfies the parameter's
  // type; the literal is not written to.
  EXPECT_FALSE(HasOwnerCommand(std::vector<char*>{const_cast<char*>("tillbok")}));
  // Neither the help nor the refused word may leave a file, not even the sales.csv named after it.
  EXPECT_TRUE(fs::is_empty(shop.path()));
}

// Wants at least one point: "1.2" matches, "1" does not.
TEST(OwnerCommandTest, VersionTellsTheNameAndTheProjectsVersion) {
  // The version is project()'s, as numbers and points.
  ASSERT_TRUE(std::regex_match(TILLBOK_VERSION, std::regex(R"(\d+(\.\d+)+)"))) << TILLBOK_VERSION;
  TempDir shop;
  const CommandResult version = RunWords({"--version"}, shop.path());
  EXPECT_EQ(version.status, 0);
  // The literals are joined at compile time, so TILLBOK_VERSION has to be a string literal and not
  // a variable.
  EXPECT_EQ(version.out, "tillbok " TILLBOK_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(fs::is_empty(shop.path()));
}

// The folder is empty and so no shop. Status 2 instead of 1 therefore also shows that the
// arguments are judged before the folder is looked at.
TEST(OwnerCommandTest, WrongUsesOfAWordAreRefused) {
  // Each message is the whole text between the word and its usage. The 3652059 days count both
  // ends: 9999 years of 365 days and 2424 leap days.
  static const struct {
    std::vector<std::string> words;
    const char* message;
  } kCases[] = {
      {{"export", "--from", "2026-02-30"}, "--from needs a date as YYYY-MM-DD, not \"2026-02-30\""},
      {{"export", "--to=12-23-2026"}, "--to needs a date as YYYY-MM-DD, not \"12-23-2026\""},
      {{"export", "--to"}, "--to needs a date as YYYY-MM-DD"},
      {{"export", "--from", "2026-02-01", "--to", "2026-01-31"}, "--to is before --from"},
      {{"export", "a.csv", "b.csv"}, "writes one file, not two"},
      {{"export", "--all"}, "no option --all"},
      {{"check", "now"}, "takes nothing after it"},
      {{"day", "3/2/2026"}, "the day needs a date as YYYY-MM-DD or MM-DD-YYYY, not \"3/2/2026\""},
      {{"day", "--to", "2026-03-05"}, "--to needs --from"},
      {{"day", "--print", "--print"}, "--print is given twice"},
      // Printed, 3,652,059 days would be some 77 MB of paper.
      {{"day", "--from", "0001-01-01", "--to", "9999-12-31", "--print"},
       "--print takes at most 366 days, not 3652059; --long-range prints them all"},
      {{"repair", "all"}, "takes nothing after it"},
      {{"backup"}, "needs the folder to put the backup in and nothing else"},
      {{"restore", "a", "b"}, "needs the backup folder to restore and nothing else"},
      {{"restore", "--other-till"}, "needs the backup folder to restore and nothing else"},
      {{"restore", "--other", "a"}, "needs the backup folder to restore and nothing else"},
      {{"printer", "laser"}, "no printer \"laser\": line or escpos"},
      {{"printer", "escpos"}, "escpos needs a width of 32, 42 or 48 columns"},
      {{"printer", "escpos", "40"}, "escpos needs a width of 32, 42 or 48 columns, not \"40\""},
      {{"printer", "escpos", "42mm"}, "escpos needs a width of 32, 42 or 48 columns, not \"42mm\""},
      {{"printer", "escpos", "42", "48"}, "escpos takes a width and --drawer, not \"48\""},
      {{"printer", "escpos", "42", "--drawer", "--drawer"},
       "escpos takes a width and --drawer, not \"--drawer\""},
      {{"printer", "line", "--drawer"},
       "--drawer goes with escpos, whose printer opens the drawer"},
      {{"printer", "line", "80"}, "line takes nothing after it"},
  };
  TempDir shop;
  for (const auto& c : kCases) {
    const CommandResult result = RunWords(c.words, shop.path());
    EXPECT_EQ(result.status, 2) << c.message;
    // Every word keeps its lines within the terminal.
    const std::string err = Unwrapped(result.err);
    // Matching as far as " (usage: " keeps a short message from passing for a longer one: "--to
    // needs a date as YYYY-MM-DD" is also how the message with a wrong date begins.
    EXPECT_TRUE(err.starts_with("tillbok " + c.words[0] + ": " + c.message + " (usage: ")) << err;
    // Counted after unwrapping, so a message may fill several terminal lines but must be a single
    // one in itself.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line";
  }
  // Checked once after all cases: no wrong use may leave anything in the folder.
  EXPECT_TRUE(fs::is_empty(shop.path()));
}

TEST(OwnerCommandTest, CheckExportAndDayRefuseAFolderWithoutSalesRecAndMakeNothing) {
  static const struct {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything and get the folder as
    // their argument.
    void (*make)(const fs::path&);
  } kFolders[] = {
      {"an empty folder", [](const fs::path&) {}},
      {"every record file but SALES.REC, and others",
       [](const fs::path& folder) {
         // Writes a whole shop and then takes SALES.REC away, which leaves the other record files
         // in place.
         WriteAgreeingShop(folder);
         fs::remove(folder / "SALES.REC");
         // Needs a file system that tells upper from lower case; there this name must not pass for
         // SALES.REC.
         WriteBytes(folder / "sales.rec", "not the register's name");
         WriteBytes(folder / "notes.txt", "the owner's notes");
       }},
  };
  for (const auto& folder : kFolders) {
    TempDir shop;
    folder.make(shop.path());
    const std::string file = (shop.path() / "sales.csv").string();
    // The last two would make a file if they got far enough: the export sales.csv, the printed day
    // something at LPT1.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"check"},
                                                  {"export"},
                                                  {"export", "--to", "2026-12-31", file},
                                                  {"day", "--print", "2026-12-31"}}) {
      // Taken anew for each command, so a change is blamed on the command that made it.
      const auto before = FolderSnapshot(shop.path());
      const CommandResult result = RunWords(words, shop.path());
      const std::string what =
          std::string(folder.what) + ": " + words[0] + (words.size() > 1 ? " " + words[1] : "");
      EXPECT_EQ(result.status, 1) << what;
      EXPECT_EQ(result.out, "") << what;
      EXPECT_EQ(result.err,
                "tillbok " + words[0] + ": there is no SALES.REC here (is this the shop folder?)\n")
          << what;
      EXPECT_EQ(FolderSnapshot(shop.path()), before) << what << ": nothing made";
    }
  }

  // An empty SALES.REC is a shop before its first sale: a header alone.
  TempDir shop;
  // The file's presence is what counts, not its size.
  WriteBytes(shop.path() / "SALES.REC", "");
  const fs::path file = shop.path() / "sales.csv";
  const CommandResult written = RunWords({"export", file.string()}, shop.path());
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "wrote 0 sales to " + file.string() + "\n");
  // The one row is the header.
  EXPECT_EQ(ReadCsv(ReadBytes(file)).size(), 1u);
}

TEST(OwnerCommandTest, ExportToAFileIsTheStandardOutputsTextOwnerOnly) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  TempDir elsewhere;
  const fs::path file = elsewhere.path() / "sales.csv";
  // Something must be there already, so that the run below replaces a file instead of making a new
  // one.
  WriteBytes(file, "an older export");
  const CommandResult shown = RunWords({"export", "--from", "2026-01-01"}, shop.path());
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The header and the shop's three sales.
  EXPECT_EQ(ReadCsv(shown.out).size(), 4u);
  // A range of one day, --to the day of --from: sale 3's alone.
  const CommandResult one_day =
      RunWords({"export", "--from", "2026-02-14", "--to=2026-02-14"}, shop.path());
  ASSERT_EQ(one_day.status, 0) << one_day.err;
  const auto rows = ReadCsv(one_day.out);
  // The header and one sale: both ends of the range belong to it.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "3");

  const CommandResult written =
      RunWords({"export", "--from=2026-01-01", file.string()}, shop.path());
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "wrote 3 sales to " + file.string() + "\n");
  // Byte for byte the same, although one run spells the option "--from 2026-01-01" and the other
  // "--from=2026-01-01".
  EXPECT_EQ(ReadBytes(file), shown.out);
  struct stat status;
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Counts the folder's entries; the one allowed is sales.csv itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1)
      << "no temporary file left";
}

// Refusals that depend on what is already at the path. Each case must end with status 1 and leave
// both folders as they were.
TEST(OwnerCommandTest, ExportNeverWritesThroughALinkOrOverTheRegistersFiles) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  // These three have to exist, because the refusal expected for them is that of replacing a file
  // in the shop folder. report.txt is none of the register's names and is refused only for not
  // ending in .csv.
  WriteBytes(shop.path() / "INITIAL.000", "an image");
  WriteBytes(shop.path() / "LPT1", "printed\r\n");
  WriteBytes(shop.path() / "report.txt", "the owner's notes");
  TempDir elsewhere;
  WriteBytes(elsewhere.path() / "target", "kept");
  // The link and the folder below end in .csv, so their names alone would be accepted; they must
  // be refused for what they are.
  fs::create_symlink(elsewhere.path() / "target", elsewhere.path() / "link.csv");
  fs::create_directory(elsewhere.path() / "folder.csv");
  static const struct {
    const char* file;  // in the shop folder when relative
    const char* message;
  } kCases[] = {
      {"SALES.REC", "SALES.REC: the name of a record file; not written"},
      {"INITIAL.000", "INITIAL.000: a file of the register's; not replaced"},
      {"LPT1", "LPT1: a file of the register's; not replaced"},
      {"report.txt", "report.txt: a file of the register's; not replaced"},
      {"@/DAYTOTAL.REC", "@/DAYTOTAL.REC: the name of a record file; not written"},
      {"@/link.csv", "@/link.csv: a symbolic link, which is not followed"},
      {"@/folder.csv", "@/folder.csv: not a regular file"},
      {"@/", "@/: not a file name"},
  };
  for (const auto& c : kCases) {
    // Puts real paths into a case: "@" becomes the other folder, and anything still relative goes
    // into the shop folder. It serves the messages too, since each begins with the path: "LPT1: a
    // file..." becomes the shop's path, then "/LPT1: a file...".
    const auto in_place = [&](std::string text) {
      if (text.starts_with("@")) text.replace(0, 1, elsewhere.path().string());
      if (!text.starts_with("/")) text = (shop.path() / text).string();
      return text;
    };
    const auto shop_before = FolderSnapshot(shop.path());
    const auto elsewhere_before = FolderSnapshot(elsewhere.path());
    const CommandResult result = RunWords({"export", in_place(c.file)}, shop.path());
    // 1 and not 2: the command is well formed, and it is the file that is refused.
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_EQ(Unwrapped(result.err), "tillbok export: " + in_place(c.message) + "\n") << c.file;
    EXPECT_EQ(FolderSnapshot(shop.path()), shop_before) << c.file;
    // Covers the link's target as well, which must still hold its old text.
    EXPECT_EQ(FolderSnapshot(elsewhere.path()), elsewhere_before) << c.file;
  }
  // An earlier export in the shop folder is replaced.
  WriteBytes(shop.path() / "sales.CSV", "old");
  // The capital ending shows that .csv is recognised in either case.
  const CommandResult again =
      RunWords({"export", (shop.path() / "sales.CSV").string()}, shop.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadCsv(ReadBytes(shop.path() / "sales.CSV")).size(), 4u);
}

// Wherever the export would write, there already or not, the names the
// register opens in the folder it is started in are refused and nothing is
// written: the record files, the printer and every screen image the build
// makes (one for each screens/NAME.txt). Names are the file system's, byte
// for byte, so names only like them are written.
TEST(OwnerCommandTest, ExportRefusesTheRegistersNamesInAnyFolder) {
  // The record names and the screen names are gathered from kShopFiles and the screens folder, not
  // from the list in the command's code, so a name added there but forgotten in that list fails
  // here.
  std::vector<std::pair<std::string, std::string>> names;  // and what each names
  for (const ShopFile& file : kShopFiles) {
    names.emplace_back(file.format->name, "the name of a record file");
  }
  names.emplace_back("LPT1", "the name of the printer");
  names.emplace_back(std::string(kRestoreMarkerName), "the name of a restore's note");
  // Found from this source file's own path, two levels up, so the test needs the source tree when
  // it runs.
  const fs::path screens = fs::path(__FILE__).parent_path().parent_path() / "screens";
  // Stops with the path in the message if that is not the right folder; otherwise the screen names
  // could go untested.
  ASSERT_TRUE(fs::exists(screens / "INITIAL.000.txt")) << screens;
  for (const auto& entry : fs::directory_iterator(screens)) {
    const std::string source = entry.path().filename().string();
    // CMakeLists.txt ends in .txt too but is no screen.
    if (!source.ends_with(".txt") || source == "CMakeLists.txt") continue;
    // Takes off the four characters of ".txt": INITIAL.000.txt gives INITIAL.000.
    names.emplace_back(source.substr(0, source.size() - 4), "the name of a screen image");
  }
  TempDir shop;
  WriteAgreeingShop(shop.path());
  TempDir elsewhere;
  for (const auto& [name, names_what] : names) {
    for (const fs::path& folder : {shop.path(), elsewhere.path()}) {
      const bool in_shop = folder == shop.path();
      // The order matters: the first round removes the file, the second writes it again. A record
      // file of the shop then holds the filler text instead of records, which is enough for a
      // refusal that goes by the name.
      for (const bool there : {false, true}) {
        const fs::path file = folder / name;
        if (!there && in_shop && name == "SALES.REC") continue;  // then it is no shop
        // Then a restore was cut off there, which every word refuses first.
        if (there && in_shop && name == kRestoreMarkerName) continue;
        if (there && !fs::exists(file)) WriteBytes(file, "the register's own");
        if (!there) fs::remove(file);
        const std::string what = file.string() + (there ? ", there" : ", not there");
        // An existing file in the shop folder is refused as not to be replaced before the printer
        // and screen names are looked at. Record names are checked earlier still, so those ending
        // in .REC keep their own message; outside the shop folder the name always gives the
        // reason.
        const std::string why = there && in_shop && !name.ends_with(".REC")
                                    ? "a file of the register's; not replaced"
                                    : names_what + "; not written";
        const auto shop_before = FolderSnapshot(shop.path());
        const auto elsewhere_before = FolderSnapshot(elsewhere.path());
        const CommandResult result = RunWords({"export", file.string()}, shop.path());
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_EQ(result.out, "") << what;
        EXPECT_EQ(Unwrapped(result.err), "tillbok export: " + file.string() + ": " + why + "\n")
            << what;
        EXPECT_EQ(FolderSnapshot(shop.path()), shop_before) << what;
        EXPECT_EQ(FolderSnapshot(elsewhere.path()), elsewhere_before) << what;
      }
    }
  }
  // Names just beside the refused ones: other letter case, and the numbers on either side of
  // DATA.001 to DATA.023. They need a file system that tells case apart, and in the shop folder
  // they pass because nothing has that name yet.
  for (const char* name : {"initial.000", "lpt1", "Sales.rec", "DATA.000", "DATA.024"}) {
    for (const fs::path& folder : {shop.path(), elsewhere.path()}) {
      const fs::path file = folder / name;
      const CommandResult result = RunWords({"export", file.string()}, shop.path());
      EXPECT_EQ(result.status, 0) << file << ": " << result.err;
      EXPECT_EQ(ReadCsv(ReadBytes(file)).size(), 4u) << file;
    }
  }
}

// Follows one setting through its life: not set, set, backed up, changed twice, restored, and then
// met by a backup that does not hold it. The steps build on each other, so their order must stay.
TEST(OwnerCommandTest, PrinterIsShownSetOwnerOnlyAndCarriedByBackupAndRestore) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  const fs::path file = shop.path() / "PRINTER.REC";
  const std::string kLine = "printer: line (an 80-column line printer, lines ended by CR LF)\n";
  const std::string kReceipt =
      "printer: escpos 42 --drawer (an ESC/POS receipt printer of 42 columns; a cash sale's "
      "receipt opens the cash drawer)\n";
  // Expects each command to succeed without a message. Only the printer word's output is
  // unwrapped; the others keep their line breaks, which the search for the "kept" line near the
  // end relies on.
  const auto run = [&](const std::vector<std::string>& words) {
    const CommandResult result = RunWords(words, shop.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return words[0] == "printer" ? Unwrapped(result.out) : result.out;
  };

  EXPECT_EQ(run({"printer"}), kLine);
  EXPECT_FALSE(fs::exists(file)) << "showing makes nothing";
  // This backup is made while there is no PRINTER.REC; the end of the test restores it.
  TempDir before_setting;
  run({"backup", before_setting.path().string()});
  // The drawer option may come before the width, but the setting is told back in the fixed order
  // "42 --drawer".
  EXPECT_EQ(run({"printer", "escpos", "--drawer", "42"}), kReceipt + "it was: line\n");
  EXPECT_EQ(ReadBytes(file), EncodePrinterSetting({PrinterKind::kEscPos, 42, true}));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run({"printer"}), kReceipt);
  EXPECT_EQ(run({"check"}), "all files agree\n");

  TempDir backups;
  EXPECT_NE(run({"backup", backups.path().string()}).find("PRINTER.REC"), std::string::npos);
  EXPECT_EQ(run({"printer", "escpos", "32"}),
            "printer: escpos 32 (an ESC/POS receipt printer of 32 columns; no cash drawer)\n"
            "it was: escpos 42 --drawer\n");
  EXPECT_EQ(run({"printer", "line"}), kLine + "it was: escpos 32\n");
  // The same setting as before, so the "it was" line has to stay away.
  EXPECT_EQ(run({"printer", "line"}), kLine) << "no change to tell";
  // The folder holds just the one backup, so the iterator's first entry is that backup.
  const fs::path backup = fs::directory_iterator(backups.path())->path();
  // The printer is set to line at this point, so the receipt printer shown next can only come from
  // the backup.
  run({"restore", backup.string()});
  EXPECT_EQ(run({"printer"}), kReceipt);
  // A backup from before the setting leaves the shop's printer as it is,
  // and says so.
  const std::string restored =
      run({"restore", fs::directory_iterator(before_setting.path())->path().string()});
  // The line end in front requires the sentence to start a line of its own.
  EXPECT_NE(restored.find("\nkept the shop's own PRINTER.REC, which the backup does not hold\n"),
            std::string::npos)
      << restored;
  EXPECT_EQ(run({"printer"}), kReceipt);
}

// A PRINTER.REC that cannot be read must not stop the register's owner: the printer word warns and
// carries on as line, while check counts it as a finding.
TEST(OwnerCommandTest, DamagedPrinterFileReadsAsLineAndCheckTellsIt) {
  static const struct {
    const char* what;
    // The first file has the wrong size. The second has the full 16 bytes, so it gets past the
    // size test and is refused for its content; a width of 40 is refused on the command line too.
    std::string bytes;
    const char* problem;  // as the printer word tells it
    const char* finding;  // as check tells it
  } kFiles[] = {
      {"torn", "ESC", "16 bytes expected, found 3",
       "PRINTER.REC: 3 bytes: record 1 is torn, 3 of its 16 bytes"},
      {"no setting", "ESCPOS  " + EncodeSingle(40) + " NO ", "does not hold a printer setting",
       "PRINTER.REC: holds no printer setting, so the register prints as line; tillbok printer "
       "sets it"},
  };
  for (const auto& file : kFiles) {
    TempDir shop;
    WriteAgreeingShop(shop.path());
    WriteBytes(shop.path() / "PRINTER.REC", file.bytes);
    const CommandResult shown = RunWords({"printer"}, shop.path());
    // Still 0, because the word could answer; the damage goes to the error stream only.
    EXPECT_EQ(shown.status, 0) << file.what;
    EXPECT_EQ(Unwrapped(shown.out),
              "printer: line (an 80-column line printer, lines ended by CR LF)\n");
    EXPECT_EQ(Unwrapped(shown.err),
              std::string("tillbok printer: PRINTER.REC: ") + file.problem +
                  "; the register prints as line until the printer is set again\n");
    const CommandResult checked = RunWords({"check"}, shop.path());
    // Here the same damage gives 1, as any finding of check does.
    EXPECT_EQ(checked.status, 1) << file.what;
    EXPECT_EQ(Unwrapped(checked.out), std::string(file.finding) + "\n") << file.what;
    // Setting it again mends it.
    EXPECT_EQ(RunWords({"printer", "line"}, shop.path()).status, 0);
    // Shows that storing a setting replaces the damaged file as a whole, without needing to read
    // it first.
    EXPECT_EQ(RunWords({"check"}, shop.path()).out, "all files agree\n") << file.what;
  }
}

// First a folder that is no shop, where showing and setting are both refused, then a shop whose
// PRINTER.REC is a link.
TEST(OwnerCommandTest, PrinterIsSetOnlyInAShopAndNeverThroughALink) {
  TempDir empty;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"printer"}, {"printer", "escpos", "48"}}) {
    const CommandResult result = RunWords(words, empty.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tillbok printer: there is no SALES.REC here (is this the shop folder?)\n");
  }
  EXPECT_TRUE(fs::is_empty(empty.path()));

  TempDir shop;
  WriteAgreeingShop(shop.path());
  TempDir elsewhere;
  // The link points to a file that does not exist, so writing through it would create that file in
  // the other folder.
  fs::create_symlink(elsewhere.path() / "PRINTER.REC", shop.path() / "PRINTER.REC");
  const CommandResult result = RunWords({"printer", "escpos", "48"}, shop.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Unwrapped(result.err), "tillbok printer: " + (shop.path() / "PRINTER.REC").string() +
                                       ": a symbolic link, which is not followed\n");
  // Still empty, so nothing was written through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace tillbok
