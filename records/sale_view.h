#pragma once

#include <string_view>

#include "console/console.h"
#include "program/sales_record.h"

namespace tillbok {

// An amount picture of the sale view with the widest text FormatUsing gives
// for it: the "$", then "%" and the exponent form with a sign and three
// exponent digits ("$%-12345678.90D+300"), one more than the "%" form of a
// number a few places too wide ("$%1,234,567,890.00").
struct AmountPicture {
  std::string_view picture;
  int widest;
};
inline constexpr AmountPicture kSaleAmount{"$#,###,###.##", 19};
inline constexpr AmountPicture kSaleTax{"$###,###.##", 17};

// The value in its picture at row, column, within the row. In full, an
// amount wider than the rest of the row (one with a three-digit exponent, or
// the last-saved amount's "%" forms) would wrap onto the next row, and a line
// end after it on row 23 would scroll the screen; cut, it would read as
// another amount. So it takes the shorter form FormatWithin gives for the
// columns up to 80.
void PrintAmountWithinRow(Console& console, int row, int column, std::string_view picture,
                          double value, LineEnd line_end = LineEnd::kNo);

// The value in its picture at row, column, within the row, written over
// blanks in the current colours as wide as the picture's widest text (but no
// further than column 80), so no digit of a wider amount written there
// before is left.
void WriteAmountAt(Console& console, int row, int column, const AmountPicture& amount, double value,
                   LineEnd line_end);

// A stored sale's texts and item lines at their places on the record and
// alteration screens (customer rows 11 to 15, items rows 16 to 22 with the
// prices at column 63, each over its widest width), each text at its full
// stored width, in the current colours and in the order of the form. Each
// write ends with `line_end`.
void WriteStoredSale(Console& console, const SalesRecord& sale, LineEnd line_end);

}  // namespace tillbok
