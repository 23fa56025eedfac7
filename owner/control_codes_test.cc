/*
 * Checks which bytes count as control codes, first on short texts given straight to ControlCodes,
 * then on a sample sale that is changed, encoded and searched field by field.
 */
#include "owner/control_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/sales_record.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

TEST(ControlCodesTest, BytesBelow32And127AreControlCodesAndNothingElse) {
  // The lengths are spelled out where a NUL inside the literal would otherwise end the string
  // early.
  static const struct {
    std::string text;
    std::vector<int> codes;
  } kCases[] = {
      {"PLAIN TEXT ~ 0123", {}},
      {std::string(" \x7e\x80\xff", 4), {}},  // a blank, '~' and code page 437's letters
      {std::string("\x1b"
                   "p\x00\x1b\x07",
                   5),
       {0, 7, 27}},
      {std::string("\x1f\x7f", 2), {31, 127}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ControlCodes(c.text), c.codes) << c.text;
}

TEST(ControlCodesTest, NamesEachTextFieldOfASaleThatHoldsThem) {
  SalesRecord sale = SampleSale();
  EXPECT_EQ(SaleFieldsWithControlCodes(EncodeSale(sale)), "");
  sale.CustomerName =
      "JANE\x1b"
      "p";
  sale.ItemText[1] = "CUT\x1dV\x0c\x07";
  sale.DriversLicence = "\x7f";
  // An amount's bytes are no text: 0.5 is 00 .. E0 3F.
  sale.SubTotal = 0.5;
  // Codes come sorted, not as stored (29, 12, 7), and fields in the table's order, not the order
  // set above.
  EXPECT_EQ(SaleFieldsWithControlCodes(EncodeSale(sale)),
            "CustomerName (27), DriversLicence (127), ItemText2 (7, 12, 29)");
}

}  // namespace
}  // namespace tillbok
