/*
 * Checks the sale record's byte layout in both directions against a sample sale, then which dates
 * mark a record as free. The sample's values and its expected bytes come from separate fixture
 * functions, so an offset wrong in both encoding and decoding still shows.
 */
#include "program/sales_record.h"

#include <gtest/gtest.h>

#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

TEST(SalesRecordTest, SaleIsStoredFieldByFieldAtItsOffsets) {
  const std::string bytes = SampleSaleBytes();
  ASSERT_EQ(bytes.size(), 647u);
  EXPECT_EQ(EncodeSale(SampleSale()), bytes);

  const SalesRecord read = DecodeSale(bytes);
  EXPECT_EQ(read.CustomerName, "JONATHAN Q. PUBLIC-S");
  EXPECT_EQ(read.State, "IL          ") << "texts keep their trailing blanks";
  EXPECT_EQ(read.DriversLicence, "S123-4567-8901" + std::string(22, ' '));
  EXPECT_EQ(read.ItemText[6], "GASKET" + std::string(42, ' '));
  EXPECT_EQ(read.ItemText[2], std::string(48, ' '));
  // These amounts are exact in binary, so they are compared without a tolerance.
  EXPECT_EQ(read.ItemPrice[0], 12.5);
  EXPECT_EQ(read.ItemPrice[1], 0.25);
  EXPECT_EQ(read.ItemPrice[3], 0);
  EXPECT_EQ(read.SubTotal, 14.75);
  EXPECT_EQ(read.SalesTax, 1.25);
  EXPECT_EQ(read.GrandTotal, 16);
  EXPECT_EQ(EncodeSale(read), bytes) << "a sale read back is stored the same";
}

// Only the first 8 date bytes count. 80 in the eighth is a double's sign bit, and -0 equals 0; 01
// in the first gives the smallest nonzero double, which must not pass as zero.
TEST(SalesRecordTest, FreeRecordsAreThoseWhoseDateDecodesToZero) {
  static const struct {
    const char* name;
    std::string date;
    bool free;
  } kCases[] = {
      {"never written", std::string(10, '\0'), true},
      {"negative zero", Bytes("00 00 00 00 00 00 00 80 00 00"), true},
      {"ten blanks", std::string(10, ' '), false},
      {"a date", "12-23-2026", false},
      {"smallest bit set", Bytes("01 00 00 00 00 00 00 00 00 00"), false},
  };
  for (const auto& c : kCases) {
    SalesRecord sale;
    sale.SaleDate = c.date;
    EXPECT_EQ(IsFreeRecord(sale), c.free) << c.name;
  }
}

}  // namespace
}  // namespace tillbok
