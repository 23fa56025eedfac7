/*
 * Puts a sale's amounts and texts at fixed cells of the console. WriteStoredSale goes through the
 * texts first, then the item lines, whose prices it passes to WriteAmountAt; that blanks the cells
 * and leaves the amount itself to PrintAmountWithinRow.
 */
#include "records/sale_view.h"

#include <algorithm>
#include <string>

#include "console/picture.h"

namespace tillbok {

void PrintAmountWithinRow(Console& console, int row, int column, std::string_view picture,
                          double value, LineEnd line_end) {
  console.PrintNumberAt(row, column, FormatWithin(picture, value, kColumns - column + 1), line_end);
}

void WriteAmountAt(Console& console, int row, int column, const AmountPicture& amount, double value,
                   LineEnd line_end) {
  // At column 63 the row has 80 - 63 + 1 = 18 cells left, one fewer than the 19 of kSaleAmount, so
  // 18 blanks are written; at column 14 all 19 are.
  const int width = std::min(amount.widest, kColumns - column + 1);
  console.PrintAt(row, column, std::string(width, ' '));
  PrintAmountWithinRow(console, row, column, amount.picture, value, line_end);
}

void WriteStoredSale(Console& console, const SalesRecord& sale, LineEnd line_end) {
  const struct {
    int row, column;
    const std::string& text;
  } kTexts[] = {
      {11, 19, sale.CustomerName},   {11, 55, sale.Address},    {12, 10, sale.City},
      {12, 32, sale.State},          {12, 49, sale.Zip},        {12, 61, sale.Phone},
      {13, 18, sale.SaleDate},       {13, 51, sale.CashFlag},   {13, 71, sale.CardFlag},
      {14, 22, sale.CardType},       {14, 56, sale.CardNumber}, {15, 15, sale.CardExpiry},
      {15, 43, sale.DriversLicence},
  };
  for (const auto& text : kTexts) console.PrintAt(text.row, text.column, text.text, line_end);
  for (int line = 0; line < kItemLines; ++line) {
    console.PrintAt(16 + line, 13, sale.ItemText[line], line_end);
    WriteAmountAt(console, 16 + line, 63, kSaleAmount, sale.ItemPrice[line], line_end);
  }
}

}  // namespace tillbok
