/*
 * Runs the `check` word over throwaway shop folders and compares its exit status and printed
 * lines, word for word in nearly every test, with what each state of the folder should give. Most
 * tests start from WriteAgreeingShop, whose three sales match their running totals, and then
 * damage chosen bytes, so that whatever check prints comes from that damage alone. The two tables
 * of damage share one runner, which builds a new shop for each row and also compares the folder
 * before and after the run. The remaining tests cover what changes the outcome without damage to a
 * total: a word holding the folder's lock, a file still being written, dates that are no real day,
 * and files too big to read whole.
 */
#include "owner/shop_check.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "program/sales_record.h"
#include "store/replacing_file.h"
#include "store/till_identity.h"
#include "tests/child_process.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// The agreeing shop's figures.
constexpr double kSalesTotal = kAgreeingSalesTotal;
// The expected lines below spell these figures out as they show to the cent, 134.07 for the sales
// and 8.52 for the tax, so a change to the fixture's sales means changing those texts too.
constexpr double kTaxTotal = kAgreeingTaxTotal;

// Replaces as many bytes as it is given, so the file keeps its size and no torn record is added to
// the damage meant. That holds only while offset plus length stays inside the file: a range
// running past the end makes the file longer, and an offset beyond the end throws
// std::out_of_range.
void Overwrite(const fs::path& file, std::size_t offset, const std::string& bytes) {
  std::string all = ReadBytes(file);
  all.replace(offset, bytes.size(), bytes);
  WriteBytes(file, all);
}

// Sale `number`'s amount field `field` set to `value`.
void SetAmount(const fs::path& shop, int number, Field field, double value) {
  // Sales are numbered from 1 but lie from byte 0, so sale 3's record starts at 2 * 647 = 1294 and
  // the field's offset is added to that.
  Overwrite(shop / "SALES.REC",
            static_cast<std::size_t>((number - 1) * kSalesRecordLength + field.offset),
            EncodeReal(value));
}

// Sale `number`'s text field `field` from its start set to `bytes`.
void SetText(const fs::path& shop, int number, Field field, std::string_view bytes) {
  // Nothing here holds `bytes` to the field's width: a shorter text leaves the old tail of the
  // field standing, and a longer one would run on into whatever follows it. The view carries its
  // own length, so zero bytes inside it are written too.
  Overwrite(shop / "SALES.REC",
            static_cast<std::size_t>((number - 1) * kSalesRecordLength + field.offset),
            std::string(bytes));
}

// A folder `name` in the shop holding `files` (name, bytes).
void MakeFolderOf(const fs::path& shop, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& files) {
  // With no `files` this leaves an empty folder. The bytes are written as given, so a caller can
  // pass a cut-off copy to stand for an interrupted word.
  fs::create_directory(shop / name);
  for (const auto& [file, bytes] : files) WriteBytes(shop / name / file, bytes);
}

// One row of a table: `what` labels a failure, `damage` alters a shop that agreed until then, and
// `lines` is the whole expected output in its order. `damage` is a plain function pointer, so only
// lambdas without captures fit, and they can use only constants and what they read from the shop
// itself.
struct CheckCase {
  const char* what;
  void (*damage)(const fs::path&);
  std::vector<std::string> lines;
};

// Check in the agreeing shop damaged as each case says: status 1, the lines
// (each within the terminal), and no file changed.
void ExpectCheckSays(std::span<const CheckCase> cases) {
  for (const CheckCase& c : cases) {
    // Made anew for each row, so one row's damage can't show up in the next.
    TempDir shop;
    WriteAgreeingShop(shop.path());
    c.damage(shop.path());
    // Taken after the damage, so the later comparison covers the run of check alone.
    const auto before = FolderSnapshot(shop.path());
    const CommandResult result = RunWords({"check"}, shop.path());
    EXPECT_EQ(result.status, 1) << c.what;
    // Unwrapped joins the lines that were broken to fit the terminal, so the tables can hold each
    // finding as one string. Comparing the whole list means that a finding too many, a missing one
    // or a changed order fails the row as well.
    EXPECT_EQ(Lines(Unwrapped(result.out)), c.lines) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.what << ": the check changed a file";
  }
}

// The counterpart to the damage tables: without it, a check that reported something in every shop
// could still satisfy many of their rows. Each variant of an agreeing shop must give status 0 and
// exactly the one line.
TEST(ShopCheckTest, FilesThatAgreePassAndAreLeftAsTheyWere) {
  for (const AgreeingShopCase& c : AgreeingShops()) {
    TempDir shop;
    c.make(shop.path());
    const auto before = FolderSnapshot(shop.path());
    const CommandResult result = RunWords({"check"}, shop.path());
    EXPECT_EQ(result.status, 0) << c.what << "\n" << result.out << result.err;
    EXPECT_EQ(result.out, "all files agree\n") << c.what;
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.what;
  }
}

TEST(ShopCheckTest, EachDisagreementIsNamedAndNothingChanges) {
  using namespace sales_fields;
  // Has to be constexpr: the lambdas below capture nothing, and may still use a local constant
  // whose value is known at compile time, as long as it is passed by value.
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  static const CheckCase kCases[] = {
      {"a torn last record",
       [](const fs::path& shop) {
         // Three whole records and 200 bytes make 3 * 647 + 200 = 2141. The torn tail is left out
         // of the sums and the count, which is why DAYTOTAL.REC gets no line here.
         WriteBytes(shop / "SALES.REC",
                    ReadBytes(shop / "SALES.REC") + EncodeSale(AgreeingSale(1)).substr(0, 200));
       },
       {"SALES.REC: 2141 bytes: record 4 is torn, 200 of its 647 bytes"}},
      {"a wrong count",
       [](const fs::path& shop) {
         // The arguments are the sales total, the count and the tax total. Only the count is off,
         // so only the count is named.
         WriteBytes(shop / "DAYTOTAL.REC", DayTotalsRecord(kSalesTotal, 4, kTaxTotal));
       },
       {"DAYTOTAL.REC: the sale count is 4, but the last stored sale is 3; tillbok repair mends "
        "this"}},
      {"a sales total a cent out",
       [](const fs::path& shop) {
         WriteBytes(shop / "DAYTOTAL.REC", DayTotalsRecord(kSalesTotal + 0.01, 3, kTaxTotal));
       },
       {"DAYTOTAL.REC: the sales total is 134.08, but the stored sales' totals add up to "
        "134.07; tillbok repair mends this"}},
      {"a wrong exempt total",
       [](const fs::path& shop) { WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(12)); },
       {"EXEMPT1.REC: the exempt total is 12.00, but the subtotals of the sales without tax add "
        "up to 10.50; tillbok repair mends this"}},
      {"a NaN amount",
       [](const fs::path& shop) { SetAmount(shop, 3, kSubTotal, kNan); },
       {"SALES.REC: sale 3 does not decode: SubTotal not a finite number"}},
      {"infinite prices",
       [](const fs::path& shop) {
         // The array counts from 0 and the printed names from 1, so indexes 1 and 6 come out as
         // ItemPrice2 and ItemPrice7. Both fields share one line because findings of this kind are
         // gathered per sale.
         SetAmount(shop, 1, kItemPrice[1], INFINITY);
         SetAmount(shop, 1, kItemPrice[6], -INFINITY);
       },
       {"SALES.REC: sale 1 does not decode: ItemPrice2, ItemPrice7 not a finite number"}},
      {"a last-saved total that is not its sale's",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(99, 3)); },
       {"LASTDOLL.REC: the last saved total is 99.00, but sale 3's total is 107.57; tillbok repair "
        "mends this"}},
      {"a last-saved sale 0 while sales are stored",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(0, 0)); },
       {"LASTDOLL.REC: names sale 0, which is not stored; tillbok repair mends this"}},
      {"a last-saved sale that is not stored",
       [](const fs::path& shop) {
         // The amount is sale 3's real total and only the sale number is wrong. With no sale 5 to
         // compare against, check reports the number and says nothing about the amount.
         WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(107.57175, 5));
       },
       {"LASTDOLL.REC: names sale 5, which is not stored; tillbok repair mends this"}},
      {"a blank record among stored ones",
       [](const fs::path& shop) {
         // Sale 2 is the shop's one sale without tax, at 10.50. Blanking it takes the sales from
         // 134.07 to 123.57 and the exempt sum to 0.00, while the tax total still agrees. The
         // count agrees as well, since it is held against the number of the last stored sale,
         // still 3, and not against how many records are filled.
         Overwrite(shop / "SALES.REC", kSalesRecordLength, std::string(kSalesRecordLength, '\0'));
       },
       {"SALES.REC: sale 2 is blank (never written) inside the file",
        "DAYTOTAL.REC: the sales total is 134.07, but the stored sales' totals add up to 123.57; "
        "tillbok repair mends this",
        "EXEMPT1.REC: the exempt total is 10.50, but the subtotals of the sales without tax add "
        "up to 0.00; tillbok repair mends this"}},
      {"sales without their totals file",
       [](const fs::path& shop) { fs::remove(shop / "DAYTOTAL.REC"); },
       {"DAYTOTAL.REC: the sales total is 0.00, but the stored sales' totals add up to 134.07; "
        "tillbok repair mends this",
        "DAYTOTAL.REC: the sale count is 0, but the last stored sale is 3; tillbok repair mends "
        "this",
        "DAYTOTAL.REC: the tax total is 0.00, but the stored sales' taxes add up to 8.52; tillbok "
        "repair mends this"}},
      {"a torn one-record file",
       [](const fs::path& shop) {
         // A file of the wrong size gets the size finding alone; its total is not compared on top
         // of that.
         WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(10.5).substr(0, 8));
       },
       {"EXEMPT1.REC: 8 bytes: record 1 is torn, 8 of its 12 bytes; tillbok repair mends this"}},
      {"a link in a record file's place",
       [](const fs::path& shop) {
         // The link leads to the very same bytes, so the shop would agree if it were followed. The
         // finding therefore comes from the link itself.
         fs::rename(shop / "TAX.REC", shop / "rate");
         fs::create_symlink("rate", shop / "TAX.REC");
       },
       {"TAX.REC: a symbolic link, which is not followed"}},
      {"a tax rate that is not a number",
       [](const fs::path& shop) {
         // The rate is the first thing in TAX.REC, hence offset 0.
         Overwrite(shop / "TAX.REC", 0, EncodeReal(std::numeric_limits<double>::quiet_NaN()));
       },
       {"TAX.REC: the tax rate does not decode: not a number"}},
      {"running totals that do not decode",
       [](const fs::path& shop) {
         // Each of the three figures gets a line of its own. The amounts tell NaN ("not a number")
         // from infinity ("infinite"), while a count that is no number is described by the
         // register's Overflow.
         WriteBytes(shop / "DAYTOTAL.REC", DayTotalsRecord(kNan, kNan, INFINITY));
       },
       {"DAYTOTAL.REC: the sales total does not decode: not a number; tillbok repair mends this",
        "DAYTOTAL.REC: the sale count does not decode (the register stops with Overflow); tillbok "
        "repair mends this",
        "DAYTOTAL.REC: the tax total does not decode: infinite; tillbok repair mends this"}},
      {"a last-saved record that does not decode",
       [](const fs::path& shop) { WriteBytes(shop / "LASTDOLL.REC", LastSavedRecord(kNan, kNan)); },
       {"LASTDOLL.REC: the last saved total does not decode: not a number; tillbok repair mends "
        "this",
        "LASTDOLL.REC: the last saved sale does not decode (the register stops with Overflow); "
        "tillbok repair mends this"}},
      {"a sales total of thirteen digits",
       [](const fs::path& shop) {
         // Well beyond any total these sales could give, to show that a large amount is printed in
         // full to the cent, with no exponent and no lost digits.
         WriteBytes(shop / "DAYTOTAL.REC", DayTotalsRecord(1234567890123.45, 3, kTaxTotal));
       },
       {"DAYTOTAL.REC: the sales total is 1234567890123.45, but the stored sales' totals add up "
        "to 134.07; tillbok repair mends this"}},
      // A byte below 32 or 127 in a text the receipt prints would reach a
      // receipt printer as a command: a cut, the cash drawer.
      {"control codes in a sale's texts",
       [](const fs::path& shop) {
         // The length 8 has to be given, because a string built from the bare literal would end at
         // the zero byte and lose the second 27. That code stands in the name twice but is listed
         // once, and the codes come in rising order: (0, 27).
         SetText(shop, 2, kCustomerName,
                 std::string("ANNA\x1b"
                             "p\0\x1b",
                             8));
         // A second field of the same sale, which joins the first on one line instead of starting
         // another.
         SetText(shop, 2, kItemText[0], "NAILS\x07");
         SetText(shop, 3, kSaleDate, "02-14-2026");  // as it was: only sale 2 is named
       },
       {"SALES.REC: sale 2 holds control codes, which a receipt printer takes as commands, in "
        "CustomerName (0, 27), ItemText1 (7); alter the sale and type them again"}},
      {"control codes in the company name",
       [](const fs::path& shop) { Overwrite(shop / "CONAME.REC", 9, "\x0c\x7f"); },
       {"CONAME.REC: the company name holds control codes (12, 127), which a receipt printer "
        "takes as commands; type it again on the company name screen"}},
      {"a TILL.REC of blanks",
       [](const fs::path& shop) { WriteBytes(shop / "TILL.REC", std::string(kTillLength, ' ')); },
       {"TILL.REC: holds no till identity, so tillbok sync refuses it; put it back from a backup "
        "of this folder"}},
      {"a TILL.REC with one byte changed",
       [](const fs::path& shop) {
         // A record that would be accepted as it stands, so the single byte changed next is what
         // gets it refused.
         std::string till = EncodeTillIdentity(NewTillIdentity("Front"));
         till[till_fields::kKey.offset] = 'G';
         WriteBytes(shop / "TILL.REC", till);
       },
       {"TILL.REC: holds no till identity, so tillbok sync refuses it; put it back from a backup "
        "of this folder"}},
      {"a TILL.REC of two records, the first whole",
       [](const fs::path& shop) {
         // The first record alone would hold an identity, but the file as a whole is refused for
         // its size: 2 * 128 = 256 bytes. Hence two lines, one for the size and one for the
         // identity.
         const std::string till = EncodeTillIdentity(NewTillIdentity("Front"));
         WriteBytes(shop / "TILL.REC", till + till);
       },
       {"TILL.REC: 256 bytes: 2 records, where the register keeps at most 1",
        "TILL.REC: holds no till identity, so tillbok sync refuses it; put it back from a backup "
        "of this folder"}},
      {"an empty TILL.REC",
       [](const fs::path& shop) { WriteBytes(shop / "TILL.REC", ""); },
       {"TILL.REC: holds no till identity, so tillbok sync refuses it; put it back from a backup "
        "of this folder"}},
  };
  ExpectCheckSays(kCases);
}

TEST(ShopCheckTest, WhatAWordCutOffLeftIsNamedWithWhatToDo) {
  static const CheckCase kCases[] = {
      {"a part-written record file and export, beside names that are no leftovers",
       [](const fs::path& shop) {
         // The names of part-written files have a leading dot, the final name, another dot and
         // then digits. These two fit, one for a record file and one for an export.
         WriteBytes(shop / ".DAYTOTAL.REC.123456789", "part");
         WriteBytes(shop / ".sales.CSV.42", "Sale,Date");
         // Each of these misses the pattern in one way: a .txt name, a suffix that is not all
         // digits, no leading dot, nothing before the extension. Naming any of them would tell the
         // owner to delete a file of their own.
         for (const char* name : {".notes.txt.1", ".DAYTOTAL.REC.x1", "DAYTOTAL.REC.7", ".REC.1"}) {
           WriteBytes(shop / name, "the owner's");
         }
         // The name fits but it is a folder, and only a file counts as a part-written one.
         fs::create_directory(shop / ".TAX.REC.5");
       },
       {".DAYTOTAL.REC.123456789: a part-written DAYTOTAL.REC, left by a word cut off before it "
        "was whole (DAYTOTAL.REC itself is as it was): delete it",
        ".sales.CSV.42: a part-written sales.CSV, left by a word cut off before it was whole "
        "(sales.CSV itself is as it was): delete it"}},
      {"a backup into the shop folder cut off",
       [](const fs::path& shop) {
         MakeFolderOf(shop, "partial-tillbok-2026-12-23-181500",
                      {{"SALES.REC", ReadBytes(shop / "SALES.REC")}});
       },
       {"partial-tillbok-2026-12-23-181500/: a backup cut off before it was whole: delete it and "
        "back up again"}},
      {"a repair cut off while its kept folder was not yet whole",
       [](const fs::path& shop) {
         MakeFolderOf(shop, "repairing-2026-12-23-181500",
                      {{"DAYTOTAL.REC", ReadBytes(shop / "DAYTOTAL.REC")}});
       },
       {"repairing-2026-12-23-181500/: left by a repair cut off before it changed any file: "
        "delete it"}},
      {"a repair cut off while it copied EXEMPT1.REC",
       [](const fs::path& shop) {
         // Both totals are made wrong so that there is something to repair. Their findings are
         // still expected, ahead of the line about the folder, because the interrupted repair had
         // not changed either file.
         WriteBytes(shop / "DAYTOTAL.REC", DayTotalsRecord(kSalesTotal, 4, kTaxTotal));
         WriteBytes(shop / "EXEMPT1.REC", ExemptRecord(99));
         // The copy of DAYTOTAL.REC is whole and that of EXEMPT1.REC stops at 5 of its 12 bytes.
         // The short copy is what shows where the repair ended, and so lets the line say that no
         // file was changed.
         MakeFolderOf(shop, "repaired-2026-12-23-181500",
                      {{"DAYTOTAL.REC", ReadBytes(shop / "DAYTOTAL.REC")},
                       {"EXEMPT1.REC", ExemptRecord(99).substr(0, 5)}});
       },
       {"DAYTOTAL.REC: the sale count is 4, but the last stored sale is 3; tillbok repair mends "
        "this",
        "EXEMPT1.REC: the exempt total is 99.00, but the subtotals of the sales without tax add "
        "up to 10.50; tillbok repair mends this",
        "repaired-2026-12-23-181500/: a repair cut off while it kept EXEMPT1.REC here left only "
        "part of it and changed no file: delete it"}},
      {"a repair cut off before it copied anything",
       [](const fs::path& shop) { fs::create_directory(shop / "repaired-2026-12-23-181500-2"); },
       {"repaired-2026-12-23-181500-2/: empty, left by a repair cut off before it kept any file: "
        "delete it"}},
      {"a restore cut off before its note",
       [](const fs::path& shop) {
         // With a copy inside, the expected line warns of card details; the next row has the same
         // folder empty and expects no such warning.
         MakeFolderOf(shop, "restoring-2026-12-23-181500",
                      {{"SALES.REC", ReadBytes(shop / "SALES.REC")}});
         // Created second but expected first, so the lines do not follow the order in which the
         // folders were made.
         fs::create_directory(shop / "replaced-2026-12-23-181500");
       },
       {"replaced-2026-12-23-181500/: empty, so it undoes no restore (one cut off left it): "
        "delete it",
        "restoring-2026-12-23-181500/: left by a restore cut off before it changed any file; it "
        "holds copies of the backup's files, card details among them: delete it"}},
      {"a restore cut off before its first copy",
       [](const fs::path& shop) { fs::create_directory(shop / "restoring-2026-12-23-181500"); },
       {"restoring-2026-12-23-181500/: left by a restore cut off before it changed any file: "
        "delete it"}},
  };
  ExpectCheckSays(kCases);
}

// A backup, restore or repair at work is writing such folders as check
// runs: none is named for deleting, and check says why. A running register
// writes none, so with it they are named as ever.
TEST(ShopCheckTest, WhatAWordAtWorkIsWritingIsNotNamedAsLeftOver) {
  for (const FolderUse holder :
       {FolderUse::kBackup, FolderUse::kRestore, FolderUse::kRepair, FolderUse::kRegister}) {
    const std::string what(FolderUseName(holder));
    TempDir shop;
    WriteAgreeingShop(shop.path());
    MakeFolderOf(shop.path(), "restoring-2026-12-23-181500",
                 {{"SALES.REC", ReadBytes(shop.path() / "SALES.REC")}});
    fs::create_directory(shop.path() / "replaced-2026-12-23-181500");
    fs::create_directory(shop.path() / "repairing-2026-12-23-181501");
    // Has to stay in scope while check runs, since the lock is what tells it a word is at work.
    // Being declared after `shop`, it is released before the folder is removed.
    const std::optional<FolderLock> held = FolderLock::Take(shop.path(), holder);
    ASSERT_TRUE(held) << what;
    const CommandResult result = RunWords({"check"}, shop.path());
    // The register does not write such folders, so its lock hides nothing: the restoring, replaced
    // and repairing folders make the three lines.
    if (holder == FolderUse::kRegister) {
      EXPECT_EQ(result.status, 1) << what;
      EXPECT_EQ(Lines(Unwrapped(result.out)).size(), 3u) << what << "\n" << result.out;
      continue;
    }
    // The same three folders are there, yet the status is 0. The line about the word at work is a
    // remark and not a finding.
    EXPECT_EQ(result.status, 0) << what << "\n" << result.out;
    EXPECT_EQ(Unwrapped(result.out),
              "all files agree\na " + what +
                  " is at work in this folder, so what it is writing is not named; run tillbok "
                  "check again once it has ended\n")
        << what;
  }
}

// A word's file is written under ReplacingFile's name beside its own until
// it is whole: what a kill leaves is that name.
TEST(ShopCheckTest, AReplacingFileNotYetCommittedIsWhatCheckNames) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  {
    // Never committed, so DAYTOTAL.REC keeps its old bytes and the single finding is the temporary
    // file. No lock is taken here, so check has no reason to hold the name back.
    ReplacingFile totals(shop.path() / "DAYTOTAL.REC");
    totals.Write("part");
    const CommandResult result = RunWords({"check"}, shop.path());
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Lines(Unwrapped(result.out));
    ASSERT_EQ(lines.size(), 1u) << result.out;
    // The digits at the end of the temporary name are not known beforehand, so this is a pattern
    // and not an exact text.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\.DAYTOTAL\.REC\.\d+: a part-written )"
                                                      R"(DAYTOTAL\.REC, .*: delete it)")))
        << lines[0];
  }
  // Leaving the block destroyed `totals` without a commit, which must take the temporary file away
  // and leave the shop agreeing again.
  EXPECT_EQ(RunWords({"check"}, shop.path()).out, "all files agree\n");
}

// The day report counts a sale on its date; one whose date is no real day
// it leaves out, so check names it, but nothing disagrees for that.
TEST(ShopCheckTest, SalesDatedOnNoRealDayAreNamedWithoutDisagreeing) {
  TempDir shop;
  WriteAgreeingShop(shop.path());
  // Adds sale 4, so there are two neighbours to misdate. The running totals must still agree
  // afterwards, as the status 0 below requires.
  AddTaxedRefund(shop.path());
  SetText(shop.path(), 1, sales_fields::kSaleDate, "99-99-9999");
  // Bytes of 255 are no date, but no control codes either (those are below 32, or 127), so they
  // bring no finding of their own.
  SetText(shop.path(), 3, sales_fields::kSaleDate, std::string(10, '\xff'));
  SetText(shop.path(), 4, sales_fields::kSaleDate, "          ");
  // Neighbouring sales are told as one range, 3 to 4. Sale 1 stands apart because sale 2 between
  // them has a real date.
  const std::vector<std::string> kNamed{
      "SALES.REC: sale 1 has a date that is no real day, so no day's report counts it",
      "SALES.REC: sales 3 to 4 have dates that are no real day, so no day's report counts them"};
  const CommandResult agreeing = RunWords({"check"}, shop.path());
  EXPECT_EQ(agreeing.status, 0) << agreeing.out;
  std::vector<std::string> lines{"all files agree"};
  lines.insert(lines.end(), kNamed.begin(), kNamed.end());
  EXPECT_EQ(Lines(Unwrapped(agreeing.out)), lines);

  // A real disagreement beside the same dates: the status turns to 1 and the finding takes the
  // place of "all files agree", while the lines about dates follow unchanged. The exempt sum is
  // still 10.50 because the added refund is a taxed one.
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));
  const CommandResult disagreeing = RunWords({"check"}, shop.path());
  EXPECT_EQ(disagreeing.status, 1);
  lines[0] =
      "EXEMPT1.REC: the exempt total is 99.00, but the subtotals of the sales without tax add up "
      "to 10.50; tillbok repair mends this";
  EXPECT_EQ(Lines(Unwrapped(disagreeing.out)), lines);
}

TEST(ShopCheckTest, HugeFilesAreReadInBlocksAndEachFindingSaidOnce) {
  // Sparse files of 3 GiB of zeros: were any read whole, the check's peak
  // memory would pass their size.
  constexpr std::uintmax_t kHuge = std::uintmax_t{3} << 30;
  // In KiB, the unit ru_maxrss has on Linux, so the limit is 1 GiB, a third of one file's size.
  constexpr long kMostKiB = 1 << 20;
  TempDir shop;
  for (const char* file : {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC", "TAX.REC"}) {
    // resize_file needs a file that exists. The bytes it adds read as zeros and take up no disk
    // space where the file system supports sparse files.
    WriteBytes(shop.path() / file, "");
    fs::resize_file(shop.path() / file, kHuge);
  }
  // ru_maxrss is the highest mark a process has reached, not its present use, so check runs in a
  // child where memory used by other tests does not blur the figure.
  const std::string out = InChild([&] {
    const CommandResult result = RunWords({"check"}, shop.path());
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    // Returned in place of the output, so that too high a peak fails the comparison below and
    // shows its size in the message.
    if (usage.ru_maxrss > kMostKiB) return "<peak " + std::to_string(usage.ru_maxrss) + " KiB>\n";
    return result.out + result.err;
  });
  // The sizes follow from the record lengths: 3221225472 = 4978710 * 647 + 102, so record 4978711
  // is torn, whereas 12 and 16 divide it evenly and give too many whole records instead. The
  // millions of blank sales make one line, which stops at 9999, and zero totals agree with blank
  // sales, so no sum is reported.
  EXPECT_EQ(Lines(Unwrapped(out)),
            (std::vector<std::string>{
                "SALES.REC: 3221225472 bytes: record 4978711 is torn, 102 of its 647 bytes",
                "DAYTOTAL.REC: 3221225472 bytes: record 111076741 is torn, 12 of its 29 bytes; "
                "tillbok repair mends this",
                "EXEMPT1.REC: 3221225472 bytes: 268435456 records, where the register keeps at "
                "most 1; tillbok repair mends this",
                "LASTDOLL.REC: 3221225472 bytes: record 189483852 is torn, 5 of its 17 bytes; "
                "tillbok repair mends this",
                "TAX.REC: 3221225472 bytes: 201326592 records, where the register keeps at most 1",
                "SALES.REC: sales 1 to 9999 are blank (never written) inside the file",
            }));
}

}  // namespace
}  // namespace tillbok
