/*
 * Checks the masking alone on short texts, then compares the receipt and the record copy of one
 * sale line by line.
 */
#include "records/sale_print.h"

#include <gtest/gtest.h>

namespace tillbok {
namespace {

// The rows cover trailing blanks, which do not use up `keep`, hyphens, which are masked like
// digits, and a text with just four characters besides its blank, which stays whole.
TEST(SalePrintTest, ReceiptShowsOnlyTheLastCharactersOfTheCard) {
  static const struct {
    const char* text;
    int keep;
    const char* masked;
  } kCases[] = {
      {"4111 1111 1111 1234     ", 4, "XXXX XXXX XXXX 1234     "},
      {"4111-1111-1111-1234", 4, "XXXXXXXXXXXXXXX1234"},
      {"12 34", 4, "12 34"},
      {"", 4, ""},
      {"12/28    ", 0, "XXXXX    "},
      {"  DEC 2028", 0, "  XXX XXXX"},
  };
  for (const auto& c : kCases) EXPECT_EQ(MaskedCardText(c.text, c.keep), c.masked) << c.text;
}

TEST(SalePrintTest, RecordCopyIsTheReceiptWithoutItsGapAndMask) {
  SalesRecord typed;
  typed.CardNumber = "4111 1111 1111 1234";
  typed.CardExpiry = "12/28";
  typed.DriversLicence = "WY-123 456";
  const SalesRecord sale = DecodeSale(EncodeSale(typed));  // as stored: full widths
  const auto receipt = SaleLines(sale, 3, "SHOP", SaleCopy::kReceipt);
  const auto record = SaleLines(sale, 3, "SHOP", SaleCopy::kRecord);
  ASSERT_EQ(receipt.size(), 22u);
  ASSERT_EQ(record.size(), 21u);
  EXPECT_EQ(receipt[16], "");
  EXPECT_EQ(record[16].substr(0, 10), "SUB TOTAL ");
  // The card number starts at offset 45, after 12 characters of label, 15 of card type and 18 of
  // label.
  EXPECT_EQ(receipt[7].substr(45), "XXXX XXXX XXXX 1234    ");
  EXPECT_EQ(record[7].substr(45), "4111 1111 1111 1234    ");
  const std::string licence_blanks(26, ' ');
  EXPECT_EQ(receipt[8], "EXP. DATE - XXXXX    , DRIVERS LIC # - XXXXXX XXX" + licence_blanks);
  EXPECT_EQ(record[8], "EXP. DATE - 12/28    , DRIVERS LIC # - WY-123 456" + licence_blanks);
  for (std::size_t line = 0; line < record.size(); ++line) {
    const std::size_t in_receipt = line < 16 ? line : line + 1;
    // These two lines hold the masked details and were compared above.
    if (line == 7 || line == 8) continue;
    EXPECT_EQ(record[line], receipt[in_receipt]) << "line " << line + 1;
  }
}

}  // namespace
}  // namespace tillbok
