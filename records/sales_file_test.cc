/*
 * Exercises the sales file on a real SALES.REC in a test folder, mostly by comparing the bytes on
 * disk and not only what is read back. The single-sale tests go through ReadSale and WriteSale,
 * which open and close the file themselves. The walk tests open it first and note down what the
 * stop function is handed. The last test walks over the file while its sales are being rewritten.
 */
#include "records/sales_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/scripted_device.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/sales_rewriter.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

TEST(SalesFileTest, FirstReadCreatesAnEmptyFileAndGivesAFreeRecord) {
  TestProgram test;
  const SalesRecord sale = ReadSale(test.program, 1);
  EXPECT_TRUE(IsFreeRecord(sale));
  // Twenty NULs and not blanks: the zero bytes of a record that is not there are decoded as they
  // stand.
  EXPECT_EQ(sale.CustomerName, std::string(20, '\0'));
  EXPECT_EQ(sale.GrandTotal, 0);
  EXPECT_TRUE(fs::exists(test.dir.path() / "SALES.REC"));
  EXPECT_EQ(fs::file_size(test.dir.path() / "SALES.REC"), 0u);
  EXPECT_FALSE(test.program.record_file.has_value()) << "closed again";
}

TEST(SalesFileTest, StoredSalesAreNotFreeAndEveryLaterNumberIs) {
  TestProgram test;
  Program& program = test.program;
  const fs::path file = test.dir.path() / "SALES.REC";
  SalesRecord sale = SampleSale();
  for (int number = 1; number <= 3; ++number) {
    sale.CustomerName = "CUSTOMER " + std::to_string(number);
    WriteSale(program, number, sale);
    // The records lie end to end with nothing before them, so sale 3 brings the file to 3 * 647 =
    // 1941 bytes.
    EXPECT_EQ(fs::file_size(file), number * 647u) << "one record more for sale " << number;
  }
  for (int number = 1; number <= 3; ++number) {
    const SalesRecord read = ReadSale(program, number);
    EXPECT_FALSE(IsFreeRecord(read)) << number;
    // "CUSTOMER 1" has 10 characters, and the field's 20 are filled up with 10 blanks.
    EXPECT_EQ(read.CustomerName, "CUSTOMER " + std::to_string(number) + std::string(10, ' '));
  }
  // 4 lies directly past the end of the file, and 9999 is the highest number a sale can have.
  for (const int number : {4, 5, 9999}) EXPECT_TRUE(IsFreeRecord(ReadSale(program, number)));
  EXPECT_EQ(fs::file_size(file), 3 * 647u) << "reading never grows the file";
}

TEST(SalesFileTest, RewritingASaleReplacesEveryByteOfItsRecordOnly) {
  TestProgram test;
  Program& program = test.program;
  const fs::path file = test.dir.path() / "SALES.REC";
  for (int number = 1; number <= 3; ++number) WriteSale(program, number, SampleSale());
  const std::string before = ReadBytes(file);

  // Only four things are set, so a byte kept from the sample sale would show up in the comparison
  // with EncodeSale(altered).
  SalesRecord altered;
  altered.CustomerName = "LEE";
  altered.SaleDate = "12-23-2026";
  altered.ItemText[0] = "ONE THING";
  altered.ItemPrice[0] = 2;
  WriteSale(program, 2, altered);

  const std::string after = ReadBytes(file);
  ASSERT_EQ(after.size(), before.size());
  // Sale 2 takes the 647 bytes from (2 - 1) * 647 on, that is 647 to 1293; the records on both
  // sides of it must be as they were.
  EXPECT_EQ(after.substr(0, 647), before.substr(0, 647));
  EXPECT_EQ(after.substr(647, 647), EncodeSale(altered));
  EXPECT_EQ(after.substr(1294), before.substr(1294));
  EXPECT_EQ(ReadSale(program, 2).ItemPrice[1], 0) << "nothing of the old sale survives";
}

TEST(SalesFileTest, SaleNumberBelowOneIsABadRecordNumber) {
  static const struct {
    const char* name;
    void (*use)(Program&);
  } kCases[] = {
      {"ReadSale 0", [](Program& program) { ReadSale(program, 0); }},
      {"WriteSale 0", [](Program& program) { WriteSale(program, 0, SampleSale()); }},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    // A stored sale gives the last check something to compare: the refused call must leave its
    // bytes as they are.
    WriteSale(test.program, 1, SampleSale());
    EXPECT_EQ(FatalMessage(test.program, [&] { c.use(test.program); }), "Bad record number")
        << c.name;
    EXPECT_EQ(test.program.console.screen().TextAt(4, 1, 31), "Hit any key to return to system")
        << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), SampleSaleBytes()) << c.name;
  }
}

// Sales 1 to `stored`, each named by its number, and the first `torn` bytes
// of one more (a write cut off).
std::string NumberedSales(int stored, int torn) {
  std::string sales;
  std::string sale = SampleSaleBytes();
  for (int number = 1; number <= stored + (torn > 0); ++number) {
    SetField(sale, sales_fields::kCustomerName, "SALE " + std::to_string(number));
    sales += sale;
  }
  // The loop appends the torn sale whole, and it is cut here: 511 stored and 300 torn bytes give
  // 512 sales cut to 511 * 647 + 300 = 330917 bytes. With `torn` at 0 the length is already right.
  sales.resize(static_cast<std::size_t>(stored) * kSalesRecordLength +
               static_cast<std::size_t>(torn));
  return sales;
}

TEST(WalkSalesTest, MeetsEverySaleInTurnAsStoredUntilTheStop) {
  // The counts are set around the 512 sales of one read. Forward from 1, sale 1025 is the first of
  // the third read, and 511 whole sales with a torn one fill the first read exactly. A `stop_at`
  // of 0 matches no sale, since the walk hands out numbers from 1 on, and a `found` of 10000 is
  // kHighestSale + 1.
  static const struct {
    const char* name;
    int stored;
    int torn;  // bytes of sale `stored` + 1
    int from;
    int step;
    int stop_at;  // the sale the walk stops at; 0 for none
    int found;
  } kCases[] = {
      {"forward to the stop", 20, 0, 3, 1, 17, 17},
      {"forward across reads", 1100, 0, 1, 1, 1025, 1025},
      {"backward across reads", 1100, 0, 1100, -1, 2, 2},
      {"backward past sale 1", 600, 0, 600, -1, 0, 0},
      {"forward past the stored sales to the last there can be", 3, 0, 1, 1, 0, 10000},
      {"forward from within the last read", 9999, 0, 9990, 1, 0, 10000},
      {"a torn sale, as the last of a read", 511, 300, 1, 1, 0, 10000},
      {"a torn sale, backward", 3, 100, 8, -1, 0, 0},
      {"from past the last number there can be", 5, 0, 10000, 1, 0, 10000},
      {"from past it, backward", 5, 0, 10000, -1, 0, 10000},
      {"from 0", 5, 0, 0, -1, 0, 0},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    const std::string sales = NumberedSales(c.stored, c.torn);
    WriteBytes(test.dir.path() / "SALES.REC", sales);
    // What the walk should hand out for the numbers 1 to 9999: the stored bytes, then zeros, which
    // also fill the missing end of a torn sale.
    std::string every = sales;
    every.resize(std::size_t{kHighestSale} * kSalesRecordLength, '\0');
    // WalkSales works on a file that is already open and does not close it, so the test opens it
    // here.
    RecordFile& file = test.program.record_file.emplace(test.program.console, kSalesFile);
    // Numbers are gathered and compared once after the walk, so a fault in a walk over 9999 sales
    // gives one failure with a list and not thousands.
    std::vector<int> met;
    std::vector<int> misread;
    std::vector<int> torn;
    const int found = WalkSales(file, c.from, c.step, [&](const WalkedSale& sale) {
      met.push_back(sale.number);
      const auto at = static_cast<std::size_t>(sale.number - 1) * kSalesRecordLength;
      if (sale.bytes != std::string_view(every).substr(at, kSalesRecordLength)) {
        misread.push_back(sale.number);
      }
      if (sale.torn) torn.push_back(sale.number);
      return sale.number == c.stop_at;
    });
    EXPECT_EQ(found, c.found) << c.name;
    std::vector<int> expected;
    // The sale stopped at is itself met, so it is added before the break. From 0 or 10000 the list
    // stays empty: the stop function is not called at all.
    for (int number = c.from; number >= 1 && number <= kHighestSale; number += c.step) {
      expected.push_back(number);
      if (number == c.stop_at) break;
    }
    EXPECT_EQ(met, expected) << c.name;
    EXPECT_EQ(misread, std::vector<int>{}) << c.name;
    // Only sale `stored` + 1 may be marked torn. In the backward case that is sale 4, while sales
    // 8 to 5, of which the file holds nothing, are not torn.
    EXPECT_EQ(torn, c.torn > 0 ? std::vector<int>{c.stored + 1} : std::vector<int>{}) << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), sales) << c.name;
  }
}

TEST(WalkSalesTest, StepOtherThanOneOrAnotherFileIsTheCallersMistake) {
  // One field of 4 bytes, as wide as the record of OTHER.REC; its length differs from a sale's,
  // and that is what WalkSales refuses.
  static constexpr std::array<Field, 1> kFields{{{0, 4}}};
  static const struct {
    const char* name;
    RecordFormat format;
    int step;
  } kCases[] = {
      {"step 0", kSalesFile, 0},
      {"step 2", kSalesFile, 2},
      {"a file of other records", {"OTHER.REC", 4, kFields}, 1},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    RecordFile& file = test.program.record_file.emplace(test.program.console, c.format);
    // The stop is true at once, so a walk that was not refused would return sale 1 without
    // throwing.
    EXPECT_THROW(WalkSales(file, 1, c.step, [](const WalkedSale&) { return true; }),
                 std::invalid_argument)
        << c.name;
  }
}

// The register's walk reads its blocks under the lock every reader of
// SALES.REC takes: a save by another register at work in the folder (which
// the folder lock prevents) would still never be met half way.
TEST(SalesFileTest, AWalkNeverMeetsASaleHalfWritten) {
  TempDir shop;
  ScriptedDevice device(OneLateKey());
  Program program(device, shop.path());
  int torn = 0;
  const int walks = ReadWhileRewriting(
      shop.path(), std::string(kSalesRecordLength, 'A'), std::string(kSalesRecordLength, 'B'), 1000,
      [&] {
        RecordFile file(program.console, kSalesFile);
        std::string firsts;
        WalkSales(file, 1, 1, [&](const WalkedSale& sale) {
          // Without this stop the walk would go on through the zeros up to sale 9999.
          if (sale.bytes[0] == '\0') return true;  // past the stored sales
          // Each version of the sale is a single letter 647 times over, so a byte unlike the first
          // one means that parts of two versions were read together.
          if (sale.bytes.find_first_not_of(sale.bytes[0]) != std::string_view::npos) ++torn;
          firsts += sale.bytes[0];
          return false;
        });
        return firsts;
      });
  // With no walk made, the count of 0 below would prove nothing.
  ASSERT_GT(walks, 0) << "the writer ended early";
  EXPECT_EQ(torn, 0) << "sales half written, in " << walks << " walks";
}

}  // namespace
}  // namespace tillbok
