/*
 * Checks the amount widths and the writing of amounts against what the formatter and the text
 * screen really give. The first test measures FormatUsing over extreme values. The second writes
 * on a screen full of x, so that cells written to and cells left alone can be told apart.
 */
#include "records/sale_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "console/picture.h"
#include "tests/program_fixture.h"

namespace tillbok {
namespace {

TEST(SaleViewTest, WidestIsTheLongestTextOfEachPicture) {
  constexpr double kMost = std::numeric_limits<double>::max();
  // The values lie on both sides of the points where the text changes form: 9999999.99 still fits
  // the digits of kSaleAmount and 1e7 does not, 999999.99 and 1e6 do the same for kSaleTax, and
  // 1e99 and 1e100 differ in exponent digits.
  static const double kValues[] = {0,
                                   -0.5,
                                   9999999.99,
                                   1e7,
                                   -1234567,
                                   999999.99,
                                   1e6,
                                   123456789,
                                   -12345678,
                                   1e9,
                                   -1e9,
                                   1234567890,
                                   9.9e9,
                                   1e10,
                                   -1e10,
                                   1e99,
                                   1e100,
                                   -1e100,
                                   1e300,
                                   kMost,
                                   -kMost,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity()};
  for (const AmountPicture& amount : {kSaleAmount, kSaleTax}) {
    std::size_t widest = 0;
    for (const double value : kValues) {
      widest = std::max(widest, FormatUsing(amount.picture, value).size());
    }
    // Equality and not just a bound: a width too small would leave old digits standing, one too
    // large would blank cells beside the amount.
    EXPECT_EQ(widest, static_cast<std::size_t>(amount.widest)) << amount.picture;
  }
}

TEST(SaleViewTest, AmountIsWrittenOverItsWidestWidthUpToColumn80Only) {
  // In the first case the amount takes 13 characters and 6 blanks fill up the 19 cells, so the x
  // is at column 14 + 19 = 33. From column 63 the row ends after 18 cells, and no x follows.
  static const struct {
    int row, column;
    AmountPicture amount;
    double value;
    std::string_view written;  // from the column to the first cell left alone
  } kCases[] = {
      {23, 14, kSaleAmount, 0.5, "$        0.50      x"},
      {23, 38, kSaleTax, 0.5, "$      0.50      x"},
      {16, 63, kSaleAmount, 0.5, "$        0.50     "},
      // "$% 10000000.00D+293" is one character wider than the rest of the row:
      // one decimal fewer makes it fit.
      {23, 63, kSaleAmount, 1e300, "$% 10000000.0D+293"},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    Console& console = test.program.console;
    console.SetColour(0, 7);
    for (int row = 1; row <= 24; ++row) console.PrintAt(row, 1, std::string(kColumns, 'x'));
    // A second colour, so that the attribute check below also recognises the cells that hold only
    // a blank.
    console.SetColour(15, 1);
    WriteAmountAt(console, c.row, c.column, c.amount, c.value, LineEnd::kYes);
    const TextScreen& screen = console.screen();
    const int length = static_cast<int>(c.written.size());
    EXPECT_EQ(screen.TextAt(c.row, c.column, length), c.written) << c.amount.picture;
    EXPECT_EQ(screen.CharAt(c.row, c.column - 1), 'x') << c.amount.picture;
    // One past the last cell written: min(38 + 17, 81) = 55 for the tax at column 38, and min(63 +
    // 19, 81) = 81 at column 63.
    const int cleared_to = std::min(c.column + c.amount.widest, kColumns + 1);
    for (int column = c.column; column < cleared_to; ++column) {
      EXPECT_EQ(screen.AttributeAt(c.row, column), Attribute(15, 1)) << "column " << column;
    }
    EXPECT_EQ(screen.TextAt(c.row + 1, 1, kColumns), std::string(kColumns, 'x'))
        << "nothing wraps onto the next row";
    EXPECT_EQ(screen.TextAt(1, 1, kColumns), std::string(kColumns, 'x')) << "nothing scrolls";
    EXPECT_EQ(screen.row(), c.row + 1) << "the line end goes down one row";
  }
}

}  // namespace
}  // namespace tillbok
