#include "records/sales_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

TEST(SalesFileTest, FirstReadCreatesAnEmptyFileAndGivesAFreeRecord) {
  TestProgram test;
  const SalesRecord sale = ReadSale(test.program, 1);
  EXPECT_TRUE(IsFreeRecord(sale));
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
    EXPECT_EQ(fs::file_size(file), number * 647u) << "one record more for sale " << number;
  }
  for (int number = 1; number <= 3; ++number) {
    const SalesRecord read = ReadSale(program, number);
    EXPECT_FALSE(IsFreeRecord(read)) << number;
    EXPECT_EQ(read.CustomerName, "CUSTOMER " + std::to_string(number) + std::string(10, ' '));
  }
  for (const int number : {4, 5, 9999}) EXPECT_TRUE(IsFreeRecord(ReadSale(program, number)));
  EXPECT_EQ(fs::file_size(file), 3 * 647u) << "reading never grows the file";
}

TEST(SalesFileTest, RewritingASaleReplacesEveryByteOfItsRecordOnly) {
  TestProgram test;
  Program& program = test.program;
  const fs::path file = test.dir.path() / "SALES.REC";
  for (int number = 1; number <= 3; ++number) WriteSale(program, number, SampleSale());
  const std::string before = ReadBytes(file);

  SalesRecord altered;
  altered.CustomerName = "LEE";
  altered.SaleDate = "12-23-2026";
  altered.ItemText[0] = "ONE THING";
  altered.ItemPrice[0] = 2;
  WriteSale(program, 2, altered);

  const std::string after = ReadBytes(file);
  ASSERT_EQ(after.size(), before.size());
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
    WriteSale(test.program, 1, SampleSale());
    EXPECT_EQ(FatalMessage(test.program, [&] { c.use(test.program); }), "Bad record number")
        << c.name;
    EXPECT_EQ(test.program.console.screen().TextAt(4, 1, 31), "Hit any key to return to system")
        << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), SampleSaleBytes()) << c.name;
  }
}

}  // namespace
}  // namespace tillbok
