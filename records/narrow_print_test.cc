/*
 * Tests the narrow layout of sales and totals in two ways. Tables give the exact lines expected
 * for chosen labels, values and widths, and property checks compare the narrow lines with what
 * SaleLines and FormatUsing give for the same figures. The properties are that the same characters
 * appear in the same order, that no line passes the width or ends in a blank, and that a sale's
 * amounts stand flush right. WideSale supplies the long item text and large amounts that force
 * lines to break, and Inked removes the layout so that texts broken at different places can be
 * compared.
 */
#include "records/narrow_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "console/picture.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

constexpr int kWidths[] = {32, 42, 48};
constexpr std::string_view kAmountPicture = "$#,###,###.##";
// With the 10 characters of "ITEM #1 - " before it this makes 58, more than the widest tested
// width of 48, so the text has to be broken at each width.
const std::string kLongItem = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijkl";  // 48, no blank

// The sample card sale as stored, its first item the widest text with no
// blank in it at a price of seven digits.
SalesRecord WideSale() {
  SalesRecord sale = SampleSale();
  sale.ItemText[0] = kLongItem;
  sale.ItemPrice[0] = 1234567.89;
  sale.SubTotal = 1234570.64;
  sale.SalesTax = 98765.65;
  sale.GrandTotal = 1333336.29;
  // Encoding and decoding gives the fields the form they have when a sale is read from its file,
  // rather than the one assigned above.
  return DecodeSale(EncodeSale(sale));
}

const std::string kCompany = Padded("THE NORTHERN HARDWARE AND GARDEN SUPPLY COMPANY", 74);

// What a reader sees of the lines, in order: blanks and the commas that join
// fields are layout only.
std::string Inked(const std::vector<std::string>& lines) {
  std::string inked;
  for (const std::string& line : lines) {
    for (char c : line) {
      // Commas inside amounts go too, "$1,234,567.89" becoming "$1234567.89", so both sides of a
      // comparison must pass through here. Lines are joined without a mark, so where a line breaks
      // makes no difference.
      if (c != ' ' && c != ',') inked += c;
    }
  }
  return inked;
}

void ExpectFitted(const std::vector<std::string>& lines, int width, const std::string& what) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), static_cast<std::size_t>(width)) << what << " line " << i + 1;
    // Empty lines are allowed as spacing, and back() must not be called on an empty string.
    if (!lines[i].empty()) {
      EXPECT_NE(lines[i].back(), ' ') << what << " line " << i + 1;
    }
  }
}

// Each amount in turn ends a line that reaches the width: right-aligned.
void ExpectAmountsAtLineEnds(const std::vector<std::string>& lines,
                             const std::vector<std::string>& amounts, int width,
                             const std::string& what) {
  // The place is kept from one amount to the next and moves past each line found. The amounts must
  // therefore come in printed order, and equal amounts, such as the four items at 0.00, each need
  // a line of their own.
  std::size_t next = 0;
  for (const std::string& amount : amounts) {
    while (next < lines.size() && !lines[next].ends_with(amount)) ++next;
    // This leaves only the helper, before lines[next] could be read past the end; the calling test
    // goes on.
    ASSERT_LT(next, lines.size()) << what << ": " << amount << " at no line's end, in turn";
    EXPECT_EQ(lines[next].size(), static_cast<std::size_t>(width)) << what << ": " << amount;
    ++next;
  }
}

TEST(NarrowPrintTest, LabelAndValueShareALineWhereTheyFit) {
  // At least one blank parts label and value: "AB" and "CD" fill 5 columns exactly, while "AB" and
  // "CDE" would need 6, so the value drops to its own line, right-aligned. A label that wraps
  // still shares its last line with the value when there is room: "WOOLLEN SOCKS", two blanks and
  // "$2.00" make 20. In a value wider than the line only the last piece is right-aligned.
  static const struct {
    const char* label;
    const char* value;
    int width;
    std::vector<std::string> lines;
  } kCases[] = {
      {"SUB TOTAL", "$  12.00", 20, {"SUB TOTAL   $  12.00"}},
      {"AB", "CD", 5, {"AB CD"}},
      {"AB", "CDE", 5, {"AB", "  CDE"}},
      {"GRAND TOTAL OF SALES", "$1.00", 20, {"GRAND TOTAL OF SALES", "               $1.00"}},
      {"ITEM #1 - RED WOOLLEN SOCKS", "$2.00", 20, {"ITEM #1 - RED", "WOOLLEN SOCKS  $2.00"}},
      // A word that fits a line of its own moves there; one wider than the
      // line fills the line it starts on and breaks at the width.
      {"AB CDEFGHIJKLMNOPQRST", "", 20, {"AB", "CDEFGHIJKLMNOPQRST"}},
      {"ITEM #1 - ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "$3.00",
       20,
       {"ITEM #1 - ABCDEFGHIJ", "KLMNOPQRSTUVWXYZ", "               $3.00"}},
      {"AB", "CDEFGHIJKLMNOPQRSTUVWXYZ", 10, {"AB", "CDEFGHIJKL", "MNOPQRSTUV", "      WXYZ"}},
      // Blanks inside are kept, those at either end dropped.
      {"  A  B  ", "  7  ", 20, {"A  B               7"}},
      {"A    B", "", 3, {"A", "B"}},
      {"", "$1.00", 8, {"   $1.00"}},
      {"   ", "   ", 8, {}},
      {"%", "$% 10000000.00D+293", 12, {"%", "$% 10000000.", "     00D+293"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LabelAndValue(c.label, c.value, c.width), c.lines)
        << "\"" << c.label << "\" \"" << c.value << "\" in " << c.width;
  }
  // A width below 1 leaves no column to fill, so each of the three layout functions has to throw
  // instead of looping or returning lines.
  EXPECT_THROW(LabelAndValue("A", "1", 0), std::out_of_range);
  EXPECT_THROW(NarrowSaleLines(WideSale(), 1, kCompany, SaleCopy::kReceipt, -1), std::out_of_range);
  EXPECT_THROW(NarrowTotalsLines(1, 2, 3, 6, 0), std::out_of_range);
}

TEST(NarrowPrintTest, SaleCarriesTheLinePrintersTextInOrderWithinTheWidth) {
  const SalesRecord sale = WideSale();
  for (const SaleCopy copy : {SaleCopy::kReceipt, SaleCopy::kRecord}) {
    std::vector<std::string> wide = SaleLines(sale, 1234, kCompany, copy);
    // The closing row differs in length between the layouts, so it is taken off here and off the
    // narrow lines below, where it is checked by itself.
    wide.pop_back();  // its row of 71 x
    // Collected in the order the sale prints them, items, subtotal, tax, total, as
    // ExpectAmountsAtLineEnds looks for them in turn.
    std::vector<std::string> amounts;
    for (const double price : sale.ItemPrice) amounts.push_back(FormatUsing(kAmountPicture, price));
    amounts.push_back(FormatUsing(kAmountPicture, sale.SubTotal));
    const std::string tax = FormatUsing("###,###.##", sale.SalesTax);
    // The blanks the picture puts before the digits are cut, so only the digits themselves must
    // end the line.
    amounts.push_back(tax.substr(tax.find_first_not_of(' ')));
    amounts.push_back(FormatUsing(kAmountPicture, sale.GrandTotal));
    for (const int width : kWidths) {
      const std::string what = std::string(copy == SaleCopy::kReceipt ? "receipt" : "record") +
                               " in " + std::to_string(width);
      std::vector<std::string> lines = NarrowSaleLines(sale, 1234, kCompany, copy, width);
      ExpectFitted(lines, width, what);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), std::string(width, 'x')) << what;
      lines.pop_back();
      // So every character of every field, the masks and every amount whole.
      EXPECT_EQ(Inked(lines), Inked(wide)) << what;
      ExpectAmountsAtLineEnds(lines, amounts, width, what);
      const auto subtotal =
          std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("SUB "); });
      // Guarantees that a line stands before the subtotal, which subtotal[-1] below reads.
      ASSERT_NE(subtotal, lines.begin()) << what;
      // Inked cannot see empty lines, so the one that a receipt has before its subtotal and a
      // record copy lacks is tested here.
      EXPECT_EQ(subtotal[-1].empty(), copy == SaleCopy::kReceipt) << what;
    }
  }
}

TEST(NarrowPrintTest, ReceiptInThirtyTwoColumns) {
  // In 32 columns "SUPPLY COMPANY" is centred by 9 blanks, (32 - 14) / 2. Item 1 has room for 22
  // characters after its label; the other 26, a blank and the 13 of the price would make 40, so
  // the price gets its own line. ZIP moves down because the city and state already take 30.
  const std::vector<std::string> expected = {
      "THE NORTHERN HARDWARE AND GARDEN",
      "         SUPPLY COMPANY",
      "SALE # 1234",
      "NAME - JONATHAN Q. PUBLIC-S",
      "ADDRESS - 12 HIGH STREET",
      "CITY - SPRINGFIELD, STATE - IL",
      "ZIP - 62701",
      "DATE - 12-23-2026, CASH? - NO",
      "CR CARD? - YES",
      "PH - (217) 555-0101",
      "CARD TYPE - VISA",
      "CARD NUMBER - XXXX XXXX XXXX",
      "1111",
      "EXP. DATE - XXXXX",
      "DRIVERS LIC # - XXXXXXXXXXXXXX",
      "ITEM #1 - ABCDEFGHIJKLMNOPQRSTUV",
      "WXYZ0123456789abcdefghijkl",
      "                   $1,234,567.89",
      "ITEM #2 - BRASS BOLTS, HEX HEAD,",
      "10MM, BOX OF ONE HUNDRED",
      "                   $        0.25",
      "ITEM #3 -          $        0.00",
      "ITEM #4 -          $        0.00",
      "ITEM #5 -          $        0.00",
      "ITEM #6 -          $        0.00",
      "ITEM #7 - GASKET   $        2.00",
      "",
      "SUB TOTAL          $1,234,570.64",
      "SALES TAX          $   98,765.65",
      "THE TOTAL          $1,333,336.29",
      "",
      std::string(32, 'x'),
  };
  EXPECT_EQ(NarrowSaleLines(WideSale(), 1234, kCompany, SaleCopy::kReceipt, 32), expected);
}

// A company name never set reads as zero bytes, as its file is absent: no
// line of them, which a receipt printer would feed as empty paper.
TEST(NarrowPrintTest, CompanyNameNeverSetPrintsNoLine) {
  const std::string unset(74, '\0');
  for (const int width : {32, 42, 48}) {
    const std::vector<std::string> lines =
        NarrowSaleLines(WideSale(), 1, unset, SaleCopy::kReceipt, width);
    ASSERT_FALSE(lines.empty());
    // The first line being the sale number also shows that the two empty lines which open
    // SaleLines are left out.
    EXPECT_EQ(lines.front(), "SALE # 1") << width;
  }
}

TEST(NarrowPrintTest, TotalsReportInEachWidth) {
  // The amount picture takes 13 columns and needs a blank before it. The 30 characters of "GRAND
  // TOTAL OF SALES PLUS TAX:" thus need 44, which splits the line at 32 and 42 but not at 48;
  // "TOTAL TAXABLE SALES:" needs 34 and splits only at 32.
  static const struct {
    int width;
    std::vector<std::string> lines;
  } kCases[] = {
      {32,
       {"TOTAL TAXABLE SALES:", "                   $    1,095.50", "TOTAL TAX EXEMPT SALES",
        "                   $       10.00", "TOTAL SALES TAX:   $       87.64",
        "GRAND TOTAL OF SALES PLUS TAX:", "                   $    1,193.14"}},
      {42,
       {"TOTAL TAXABLE SALES:         $    1,095.50", "TOTAL TAX EXEMPT SALES       $       10.00",
        "TOTAL SALES TAX:             $       87.64",
        "GRAND TOTAL OF SALES PLUS TAX:", "                             $    1,193.14"}},
      {48,
       {"TOTAL TAXABLE SALES:               $    1,095.50",
        "TOTAL TAX EXEMPT SALES             $       10.00",
        "TOTAL SALES TAX:                   $       87.64",
        "GRAND TOTAL OF SALES PLUS TAX:     $    1,193.14"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NarrowTotalsLines(1095.5, 10, 87.64, 1193.14, c.width), c.lines) << c.width;
  }
}

TEST(NarrowPrintTest, TotalsTooWideForThePictureStillShowWhole) {
  // The first value fits the picture's seven whole digits, 1e10 has eleven, and the last two are a
  // huge negative number and one that is not a number.
  const double kValues[] = {1234567.89, 1e10, -1e300, std::numeric_limits<double>::quiet_NaN()};
  for (const double value : kValues) {
    std::vector<std::string> wide;
    for (int i = 0; i < 4; ++i) wide.push_back(FormatUsing(kAmountPicture, value));
    for (const int width : kWidths) {
      const std::string what = std::to_string(value) + " in " + std::to_string(width);
      const std::vector<std::string> lines = NarrowTotalsLines(value, value, value, value, width);
      ExpectFitted(lines, width, what);
      // The labels are written without blanks because Inked drops them. An amount broken over
      // several lines still matches, as its pieces are joined again.
      EXPECT_EQ(Inked(lines), "TOTALTAXABLESALES:" + Inked({wide[0]}) + "TOTALTAXEXEMPTSALES" +
                                  Inked({wide[1]}) + "TOTALSALESTAX:" + Inked({wide[2]}) +
                                  "GRANDTOTALOFSALESPLUSTAX:" + Inked({wide[3]}))
          << what;
    }
  }
}

}  // namespace
}  // namespace tillbok
