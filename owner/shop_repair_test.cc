/*
 * Checks the repair of a shop's running totals, both through the command word and by direct calls
 * to RepairShop. The tests start from a shop whose files agree, or build one, damage a file or
 * two, and compare folder snapshots taken before and after the repair. That shows what was mended,
 * what was kept in the repaired-... folder and that the rest stayed as it was. Direct calls are
 * used where a test must choose the time stamp or get past the command word's own checks.
 */
#include "owner/shop_repair.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "program/sales_record.h"
#include "store/file_access.h"
#include "store/restore_marker.h"
#include "store/shop_lock.h"
#include "tests/flush_watch.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// The agreeing shop's figures.
constexpr double kSalesTotal = kAgreeingSalesTotal;
constexpr double kTaxTotal = kAgreeingTaxTotal;
constexpr std::string_view kNothingToRepair =
    "nothing to repair: the running totals agree with the stored sales";

// The folders in `shop`.
std::vector<fs::path> FoldersIn(const fs::path& shop) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(shop)) {
    if (entry.is_directory()) found.push_back(entry.path());
  }
  return found;
}

// The permission bits alone, without the file type. lstat looks at a link itself, and 0 for a path
// that cannot be read matches neither mode expected below.
unsigned Mode(const fs::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Adds raw bytes after the last record without touching the running totals, which is the state a
// save leaves when it stops right after SALES.REC.
void AppendSale(const fs::path& shop, const std::string& bytes) {
  WriteBytes(shop / "SALES.REC", ReadBytes(shop / "SALES.REC") + bytes);
}

// Each case starts from three agreeing sales: 134.07 in all, 8.52 of tax, 10.50 exempt, and sale 3
// of 107.57 saved last. The damage must give exactly the listed changes, and a second repair must
// then find nothing.
TEST(ShopRepairTest, MendsWhatCheckFindsKeepsTheOldFilesAndThenHasNothingToDo) {
  static const struct {
    const char* what;
    void (*damage)(const fs::path&);
    // The expected output lines, in order. The text before each colon also tells the test which
    // files should be replaced, so it must be the bare file name.
    std::vector<std::string> changes;
  } kCases[] = {
      {"a save cut off after EXEMPT1.REC: an exempt sale of 5.00 counted, never stored",
       [](const fs::path& shop) { WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(15.5)); },
       {"EXEMPT1.REC: the exempt total was 15.50, now 10.50"}},
      {"cut off after LASTDOLL.REC: sale 4 named, never stored",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(5, 4)); },
       {"LASTDOLL.REC: the last saved sale was 4, which is not stored, now 3, the highest stored "
        "sale",
        "LASTDOLL.REC: the last saved total was 5.00, now 107.57"}},
      {"cut off after SALES.REC: sale 4 stored, DAYTOTAL.REC still for three",
       [](const fs::path& shop) {
         // The stored copy of sale 1 adds 16.00 and 1.25 of tax: 134.07 becomes 150.07, 8.52
         // becomes 9.77 and the count goes from 3 to 4.
         AppendSale(shop, EncodeSale(AgreeingSale(1)));
         // Names the new sale with its own total, 16.00, so LASTDOLL.REC already agrees and gets
         // no line in the expected changes.
         WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(16, 4));
       },
       {"DAYTOTAL.REC: the sales total was 134.07, now 150.07",
        "DAYTOTAL.REC: the sale count was 3, now 4",
        "DAYTOTAL.REC: the tax total was 8.52, now 9.77"}},
      {"sale 0 named while sales are stored",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(0, 0)); },
       {"LASTDOLL.REC: the last saved sale was 0, which is not stored, now 3, the highest stored "
        "sale",
        "LASTDOLL.REC: the last saved total was 0.00, now 107.57"}},
      {"a stored sale named with another total",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(99, 3)); },
       {"LASTDOLL.REC: the last saved total was 99.00, now 107.57"}},
      {"a count that does not decode",
       [](const fs::path& shop) {
         // Only the count is damaged. The two totals beside it still agree, so a single line is
         // expected.
         WriteBytes(
             shop / "DAYTOTAL.REC",
             DayTotalsRecord(kSalesTotal, std::numeric_limits<double>::quiet_NaN(), kTaxTotal));
       },
       {"DAYTOTAL.REC: the sale count did not decode, now 3"}},
      {"a torn EXEMPT1.REC whose total still agrees",
       [](const fs::path& shop) {
         // Cuts the 12-byte record after 8 bytes. The total can still be read from those, so the
         // change reported is the size and not the figure.
         WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(10.5).substr(0, 8));
       },
       {"EXEMPT1.REC: was 8 bytes, now one record of 12"}},
      {"a wrong exempt total beside a taxed refund, which stays out of it",
       [](const fs::path& shop) {
         AddTaxedRefund(shop);
         // The expected total is still 10.50, as it was before the refund was added. Counting the
         // refund as exempt would give another figure here.
         WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(99));
       },
       {"EXEMPT1.REC: the exempt total was 99.00, now 10.50"}},
      {"DAYTOTAL.REC removed, so nothing to keep",
       [](const fs::path& shop) { fs::remove(shop / "DAYTOTAL.REC"); },
       {"DAYTOTAL.REC: the sales total was 0.00, now 134.07",
        "DAYTOTAL.REC: the sale count was 0, now 3",
        "DAYTOTAL.REC: the tax total was 0.00, now 8.52"}},
  };
  for (const auto& c : kCases) {
    TempDir shop;
    WriteAgreeingShop(shop.path());
    c.damage(shop.path());
    // Taken after the damage, because the kept folder must hold the damaged files as the repair
    // found them, not the agreeing ones.
    const auto before = FolderSnapshot(shop.path());

    const CommandResult result = RunWords({"repair"}, shop.path());
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.err;
    EXPECT_EQ(result.err, "") << c.what;
    std::vector<std::string> lines = Lines(Unwrapped(result.out));
    const std::vector<fs::path> kept = FoldersIn(shop.path());
    // What the kept folder should contain. Several changes to one file share an entry, and a file
    // that was absent before the repair gets none, so the case that removes DAYTOTAL.REC expects
    // no folder at all.
    std::map<std::string, std::string> old_files;
    for (const std::string& change : c.changes) {
      const std::string file = change.substr(0, change.find(':'));
      if (before.contains(file)) old_files[file] = before.at(file);
    }
    EXPECT_EQ(kept.size(), old_files.empty() ? 0u : 1u) << c.what;
    // A failed EXPECT does not stop the test, so the size is checked again before kept[0] is used.
    if (!old_files.empty() && kept.size() == 1) {
      // The command takes the stamp from the clock, so only its shape can be checked. No -2 may
      // follow, since this is the first repair in a fresh folder.
      EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                                   std::regex(R"(repaired-\d{4}-\d{2}-\d{2}-\d{6})")))
          << kept[0];
      EXPECT_EQ(Mode(kept[0]), 0700u) << c.what;
      EXPECT_EQ(FolderSnapshot(kept[0]), old_files) << c.what << ": the files as they were";
      EXPECT_EQ(lines.back(), "the files as they were are in " + kept[0].string()) << c.what;
      // The closing line names the kept folder and is not a change. Once it is gone, the rest must
      // equal the expected changes exactly.
      lines.pop_back();
    }
    EXPECT_EQ(lines, c.changes) << c.what;

    auto after = FolderSnapshot(shop.path());
    // Files that no change names must keep their bytes, SALES.REC among them.
    for (const auto& [name, old] : before) {
      if (!old_files.contains(name)) {
        EXPECT_EQ(after[name], old) << c.what << ": " << name;
      }
    }
    // This includes a file that did not exist before: DAYTOTAL.REC is created with the same
    // owner-only mode.
    for (const std::string& change : c.changes) {
      EXPECT_EQ(Mode(shop.path() / change.substr(0, change.find(':'))), 0600u) << change;
    }
    const CommandResult check = RunWords({"check"}, shop.path());
    EXPECT_EQ(check.out, "all files agree\n") << c.what;
    const CommandResult again = RunWords({"repair"}, shop.path());
    EXPECT_EQ(again.status, 0) << c.what;
    EXPECT_EQ(again.out, std::string(kNothingToRepair) + "\n") << c.what;
    // Compares with the state after the first repair, so a second kept folder or a rewritten
    // figure would show.
    EXPECT_EQ(FolderSnapshot(shop.path()), after) << c.what << ": the second repair changed";
  }
}

// RepairShop returns before it makes its folder of copies when there are no fixes, so the snapshot
// must match to the byte.
TEST(ShopRepairTest, ChangesNothingWhereTheTotalsAgreeToTheCent) {
  for (const AgreeingShopCase& c : AgreeingShops()) {
    TempDir shop;
    c.make(shop.path());
    const auto before = FolderSnapshot(shop.path());
    const CommandResult result = RunWords({"repair"}, shop.path());
    EXPECT_EQ(result.status, 0) << c.what << "\n" << result.err;
    EXPECT_EQ(result.out, std::string(kNothingToRepair) + "\n") << c.what;
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.what;
  }
}

TEST(ShopRepairTest, AFigureThatAgreesKeepsItsBytesBesideOneThatIsMended) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  // Two figures are off, but only the count of 2 is a disagreement. The tax total differs by a
  // tenth of a cent, which still agrees to the cent.
  WriteBytes(shop.path() / "DAYTOTAL.REC", DayTotalsRecord(kSalesTotal, 2, kTaxTotal + 0.001));
  const CommandResult result = RunWords({"repair"}, shop.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // The count becomes 3 while the tax total keeps its extra 0.001. Writing the whole record afresh
  // from the sales would lose it.
  EXPECT_EQ(ReadBytes(shop.path() / "DAYTOTAL.REC"),
            DayTotalsRecord(kSalesTotal, 3, kTaxTotal + 0.001));
}

// Sale 3 loses its GrandTotal and a torn fourth record follows. The sales total falls to 16.00 +
// 10.50 = 26.50 and LASTDOLL.REC goes back to sale 2. The count and tax total get no line, so sale
// 3 still counts there and the torn record does not.
TEST(ShopRepairTest, SalesThatDoNotDecodeAreLeftOutOfTheTotalsAndSaid) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  std::string sales = ReadBytes(shop.path() / "SALES.REC");
  // Two whole records come before sale 3, so this offset lands on its GrandTotal. Eight bytes
  // replace eight, which keeps the records after it aligned.
  sales.replace(2 * kSalesRecordLength + sales_fields::kGrandTotal.offset, 8,
                EncodeReal(std::numeric_limits<double>::quiet_NaN()));
  // Three records of 647 bytes and 200 more make the 2141 bytes that check reports at the end.
  WriteBytes(shop.path() / "SALES.REC", sales + EncodeSale(AgreeingSale(1)).substr(0, 200));

  const CommandResult result = RunWords({"repair"}, shop.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(Unwrapped(result.out));
  const std::vector<std::string> expected{
      "SALES.REC: sale 3's GrandTotal is not a finite number and is left out of the totals",
      "SALES.REC: record 4 is torn and is left out of the totals",
      "DAYTOTAL.REC: the sales total was 134.07, now 26.50",
      "LASTDOLL.REC: the last saved sale was 3, whose total does not decode, now 2, the highest "
      "stored sale whose total decodes",
      "LASTDOLL.REC: the last saved total was 107.57, now 10.50",
  };
  // One line more than expected, for the closing line that names the kept folder. Its path changes
  // with each run, so the comparison below leaves it off.
  ASSERT_EQ(lines.size(), expected.size() + 1) << result.out;
  EXPECT_EQ(std::vector(lines.begin(), lines.end() - 1), expected);
  EXPECT_EQ(ReadBytes(shop.path() / "SALES.REC"),
            sales + EncodeSale(AgreeingSale(1)).substr(0, 200))
      << "SALES.REC is left as it is";
  // The running totals now agree with the sales that can be read, so check has only the two faults
  // in SALES.REC left to report.
  EXPECT_EQ(Lines(RunWords({"check"}, shop.path()).out),
            (std::vector<std::string>{
                "SALES.REC: 2141 bytes: record 4 is torn, 200 of its 647 bytes",
                "SALES.REC: sale 3 does not decode: GrandTotal not a finite number"}))
      << "only what repair does not mend";
}

TEST(ShopRepairTest, AHugeFileIsKeptWithItsHolesUncopied) {
  // 3 GiB, or 3221225472 bytes, is past what a signed 32-bit offset can hold. The shift is done in
  // uintmax_t because it would overflow an int.
  constexpr std::uintmax_t kHuge = std::uintmax_t{3} << 30;
  TempDir shop;
  WriteAgreeingShop(shop.path());
  const fs::path totals = shop.path() / "DAYTOTAL.REC";
  // Growing the file leaves its first 29 bytes in place and adds a hole behind them, so little
  // disk is used where the file system supports holes.
  fs::resize_file(totals, kHuge);
  std::string end = DayTotalsRecord(1, 2, 3);
  {
    // Opened without truncating, to put a second record 1 MiB in. With data between two holes, a
    // copy that stopped at the first hole would be caught.
    std::FILE* file = std::fopen(totals.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 1 << 20, SEEK_SET);
    std::fwrite(end.data(), 1, end.size(), file);
    std::fclose(file);
  }

  const CommandResult result = RunWords({"repair"}, shop.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(Unwrapped(result.out))[0],
            "DAYTOTAL.REC: was 3221225472 bytes, now one record of 29");
  const std::vector<fs::path> kept = FoldersIn(shop.path());
  ASSERT_EQ(kept.size(), 1u);
  const fs::path copy = kept[0] / "DAYTOTAL.REC";
  struct stat status;
  ASSERT_EQ(::stat(copy.c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uintmax_t>(status.st_size), kHuge);
  // st_blocks counts units of 512 bytes. The copy holds two small pieces of data, so 16 MiB leaves
  // ample room for block rounding yet is far below 3 GiB.
  EXPECT_LT(status.st_blocks * 512, 16 << 20) << "the holes were written out";
  // Reads the first 4 MiB, enough to cover both records and part of the last hole. Shrinking to
  // the count that was read makes a short read fail the comparison.
  std::string bytes(4 << 20, 'x');
  std::FILE* file = std::fopen(copy.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  // Holes read back as zeros, so the expected start is the first record, zeros up to 1 MiB, the
  // second record and zeros up to 4 MiB.
  std::string expected = DayTotalsRecord(kSalesTotal, 3, kTaxTotal);
  expected.resize(1 << 20, '\0');
  expected += end;
  expected.resize(4 << 20, '\0');
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 4 MiB.
  EXPECT_TRUE(bytes == expected) << "the copy holds what the file held";
}

// The files it replaces are copied into repairing-STAMP/, and only once
// each copy and the folder are on disk is it named repaired-STAMP/ and the
// shop folder flushed; a flush that fails changes nothing and leaves no
// folder.
TEST(ShopRepairTest, KeepsTheOldFilesOnDiskUnderAPartialNameFirstOrChangesNothing) {
  // One shop serves all three rounds. Each failed repair must leave it as it was, with EXEMPT1.REC
  // still to mend, or the next round would not reach its flush.
  TempDir shop;
  WriteAgreeingShop(shop.path());
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));
  const auto before = FolderSnapshot(shop.path());
  // A copy, the folder of copies before its rename, the shop folder after.
  for (const std::string& failing :
       {std::string("EXEMPT1.REC"), "repairing-" + Stamp({}), shop.path().filename().string()}) {
    // Makes the flush of the named file or folder fail. The folder's name can be known beforehand
    // because Stamp and RepairShop are both given the default time point.
    const FlushWatch flushes(failing);
    try {
      RepairShop(shop.path(), {});
      ADD_FAILURE() << failing << ": repaired";
    } catch (const ToolError& failure) {
      EXPECT_TRUE(std::string_view(failure.what()).ends_with(": Input/output error"))
          << failing << ": " << failure.what();
    }
    // In the last round the folder has already been renamed repaired-.... KeptFolder takes on the
    // new name before it flushes the shop folder, so its destructor still finds the folder and
    // removes it.
    EXPECT_TRUE(FolderSnapshot(shop.path()) == before) << failing << ": changed";
  }
}

TEST(ShopRepairTest, TwoRepairsInOneSecondKeepAFolderEach) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  // One time for both calls gives both the same stamp, whatever the clock does in between.
  const auto now = std::chrono::system_clock::now();
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));
  const RepairDone first = RepairShop(shop.path(), now);
  // The first repair mended the file, so it is damaged again with another figure. That gives the
  // second repair work and tells the two kept copies apart.
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(98));
  const RepairDone second = RepairShop(shop.path(), now);
  EXPECT_EQ(second.kept_folder.string(), first.kept_folder.string() + "-2");
  EXPECT_EQ(ReadBytes(first.kept_folder / "EXEMPT1.REC"), ExemptRecord(99));
  EXPECT_EQ(ReadBytes(second.kept_folder / "EXEMPT1.REC"), ExemptRecord(98));
  EXPECT_EQ(FoldersIn(shop.path()).size(), 2u);
}

// Every refusal must leave the shop as it was, although EXEMPT1.REC holds a wrong total that a
// repair would otherwise mend.
TEST(ShopRepairTest, RefusedWhileARegisterRunsOutsideAShopOrForAFileItCannotRead) {
  static const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* message;
  } kCases[] = {
      {"no SALES.REC", [](const fs::path& shop) { fs::remove(shop / "SALES.REC"); },
       "there is no SALES.REC here (is this the shop folder?)"},
      {"a link in DAYTOTAL.REC's place",
       [](const fs::path& shop) {
         // The link leads to the real, agreeing totals, so it is the link itself that is refused.
         // This comes from the review of the files, whose message ends in "nothing was changed"; a
         // missing SALES.REC is refused before that review.
         fs::rename(shop / "DAYTOTAL.REC", shop / "totals");
         fs::create_symlink("totals", shop / "DAYTOTAL.REC");
       },
       "DAYTOTAL.REC: a symbolic link, which is not followed; nothing was changed"},
  };
  for (const auto& c : kCases) {
    TempDir shop;
    WriteAgreeingShop(shop.path());
    WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));  // something to mend
    c.make(shop.path());
    const auto before = FolderSnapshot(shop.path());
    const CommandResult result = RunWords({"repair"}, shop.path());
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(Unwrapped(result.err), "tillbok repair: " + std::string(c.message) + "\n") << c.what;
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.what;
  }

  TempDir shop;
  WriteAgreeingShop(shop.path());
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));
  {
    // Called on its own, not through the word that looks for the note first.
    WriteRestoreMarker(shop.path(), {"/backups/tillbok-2026-12-23-181500",
                                     "replaced-1",
                                     "restoring-1",
                                     {"SALES.REC"},
                                     {"SALES.REC"}});
    // Taken with the note in place, since the refused repair must leave the note there too.
    const auto cut_off = FolderSnapshot(shop.path());
    try {
      RepairShop(shop.path(), {});
      ADD_FAILURE() << "repaired a shop whose restore was cut off";
    } catch (const ToolError& refused) {
      EXPECT_TRUE(std::string(refused.what()).starts_with("a restore from ")) << refused.what();
    }
    EXPECT_EQ(FolderSnapshot(shop.path()), cut_off);
    // Without this the last refusal could come from the note instead of the register's lock.
    fs::remove(shop.path() / kRestoreMarkerName);
  }
  const auto before = FolderSnapshot(shop.path());
  // Held until the test ends, so the repair below meets a folder that a register has locked.
  const std::optional<FolderLock> register_running =
      FolderLock::Take(shop.path(), FolderUse::kRegister);
  ASSERT_TRUE(register_running.has_value());
  const CommandResult result = RunWords({"repair"}, shop.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tillbok repair: a register is running in this folder: quit it first\n");
  EXPECT_EQ(FolderSnapshot(shop.path()), before);
}

}  // namespace
}  // namespace tillbok
