/*
 * Checks the printer record both ways, then the file that holds it, then the register's own read
 * of that file. The first tests work on strings alone; the later ones build a temporary shop
 * folder for each case, so no file left by one case can affect the next. A usable setting in the
 * file differs from the default in every member, so a fallback cannot pass for a successful read.
 */
#include "store/printer_setting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/search_name_file.h"
#include "tests/program_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

constexpr PrinterSetting kReceiptWithDrawer{PrinterKind::kEscPos, 42, true};

TEST(PrinterSettingTest, EverySettingAFileMayHoldComesBackAsWritten) {
  static const PrinterSetting kSettings[] = {
      {},
      {PrinterKind::kEscPos, 32, false},
      {PrinterKind::kEscPos, 42, true},
      {PrinterKind::kEscPos, 48, false},
  };
  for (const PrinterSetting& setting : kSettings) {
    const std::string record = EncodePrinterSetting(setting);
    EXPECT_EQ(record.size(), static_cast<std::size_t>(kPrinterLength));
    // The width is printed on failure, which tells the cases apart.
    EXPECT_EQ(DecodePrinterSetting(record), setting) << setting.width;
  }
  // The layout as stored: blank-padded texts, the width a single and a blank.
  EXPECT_EQ(EncodePrinterSetting(kReceiptWithDrawer), "ESCPOS  " + EncodeSingle(42) + " YES");
  // "LINE" is padded to 8 bytes, the width takes 4 and a blank, and "NO" is padded to 3: 16 in
  // all.
  EXPECT_EQ(EncodePrinterSetting({}), "LINE    " + EncodeSingle(80) + " NO ");
}

// Each case breaks one rule: 40 and 80 are not receipt widths, and a line printer must have 80
// columns and no drawer.
TEST(PrinterSettingTest, SettingsNoFileMayHoldAreRefused) {
  static const PrinterSetting kRefused[] = {
      {PrinterKind::kEscPos, 40, false},
      {PrinterKind::kEscPos, 80, false},
      {PrinterKind::kLine, 42, false},
      {PrinterKind::kLine, 80, true},
  };
  for (const PrinterSetting& setting : kRefused) {
    EXPECT_THROW(EncodePrinterSetting(setting), std::invalid_argument) << setting.width;
  }
}

TEST(PrinterSettingTest, AnyByteChangedOrARecordOfAnotherLengthIsDamage) {
  const std::string record = EncodePrinterSetting(kReceiptWithDrawer);
  for (std::size_t i = 0; i < record.size(); ++i) {
    std::string damaged = record;
    // Flipping the lowest bit always gives a different byte, so this proves that each of the 16
    // positions counts, the blanks included.
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    EXPECT_EQ(DecodePrinterSetting(damaged), std::nullopt) << "byte " << i;
  }
  // The first three have 0, 15 and 17 bytes and fail on length. The rest have the right 16 and
  // must fail on what they hold: NULs, a width the kind does not allow, or a kind in small
  // letters.
  for (const std::string& other :
       {std::string(), record.substr(0, 15), record + " ", std::string(kPrinterLength, '\0'),
        "ESCPOS  " + EncodeSingle(40) + " NO ", "LINE    " + EncodeSingle(42) + " NO ",
        "escpos  " + EncodeSingle(42) + " NO "}) {
    EXPECT_EQ(DecodePrinterSetting(other), std::nullopt) << other;
  }
}

// A default setting with no problem text means absent or empty; the same setting with a text means
// the file was there but refused. Both are compared, since the setting alone could not tell these
// apart.
TEST(PrinterSettingTest, StoredFileReadsAsTheLinePrinterUnlessItHoldsASetting) {
  static const struct {
    const char* what;
    void (*make)(const fs::path& file);
    PrinterSetting setting;
    const char* problem;
  } kCases[] = {
      {"absent", [](const fs::path&) {}, {}, ""},
      {"empty", [](const fs::path& file) { WriteBytes(file, ""); }, {}, ""},
      {"a setting",
       [](const fs::path& file) { WriteBytes(file, EncodePrinterSetting(kReceiptWithDrawer)); },
       kReceiptWithDrawer, ""},
      {"torn",
       [](const fs::path& file) { WriteBytes(file, "ESC"); },
       {},
       "16 bytes expected, found 3"},
      {"two records",
       [](const fs::path& file) {
         // Twice 16 bytes: a valid first record does not save a file of the wrong size.
         WriteBytes(file, EncodePrinterSetting(kReceiptWithDrawer) +
                              EncodePrinterSetting(kReceiptWithDrawer));
       },
       {},
       "16 bytes expected, found 32"},
      {"no setting",
       [](const fs::path& file) { WriteBytes(file, std::string(16, 'x')); },
       {},
       "does not hold a printer setting"},
      {"a link to a setting",
       [](const fs::path& file) {
         // The link's target is a valid setting, so only the refusal to follow the link can give
         // the default here. Its relative name is resolved from the link's own folder.
         WriteBytes(file.parent_path() / "elsewhere", EncodePrinterSetting(kReceiptWithDrawer));
         fs::create_symlink("elsewhere", file);
       },
       {},
       "a symbolic link, which is not followed"},
      {"a folder",
       [](const fs::path& file) { fs::create_directory(file); },
       {},
       "not a regular file"},
      // Opened without waiting for a writer.
      {"a named pipe",
       [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       {},
       "not a regular file"},
  };
  for (const auto& c : kCases) {
    TempDir shop;
    c.make(shop.path() / "PRINTER.REC");
    const int folder = ::open(shop.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Stops the test here, as the read below needs an open folder. The descriptor remains the
    // test's own to close.
    ASSERT_GE(folder, 0);
    const StoredPrinterSetting stored = ReadStoredPrinterSetting(folder);
    ::close(folder);
    EXPECT_EQ(stored.setting, c.setting) << c.what;
    EXPECT_EQ(stored.problem, c.problem) << c.what;
  }
}

TEST(PrinterSettingTest, RegisterReadsTheSettingWithoutTouchingItsOpenFileOrMakingOne) {
  TestProgram test;
  // Another record file is opened first, so that the end of the test can show it was left alone.
  test.program.record_file.emplace(test.program.console, kSearchNameFile);
  EXPECT_EQ(ReadPrinterSetting(test.program), PrinterSetting{});
  EXPECT_FALSE(fs::exists(test.dir.path() / "PRINTER.REC")) << "absent stays absent";
  WriteBytes(test.dir.path() / "PRINTER.REC", EncodePrinterSetting(kReceiptWithDrawer));
  // The file appeared after the first read, so this passes only if the setting is read anew rather
  // than remembered.
  EXPECT_EQ(ReadPrinterSetting(test.program), kReceiptWithDrawer);
  ASSERT_TRUE(test.program.record_file.has_value()) << "the open file stays open";
  // An open file alone would not prove enough; the name shows it is still the one opened above.
  EXPECT_EQ(test.program.record_file->format().name, kSearchNameFile.name);
}

}  // namespace
}  // namespace tillbok
