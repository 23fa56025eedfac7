#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/sales_scan.h"

namespace tillbok {

// The sales an export takes by their SaleDate, both ends included; a sale
// whose date is not a real day is outside every range that has an end.
struct DateRange {
  std::optional<std::chrono::year_month_day> from;
  std::optional<std::chrono::year_month_day> to;
};

// The CSV of the stored sales (RFC 4180, UTF-8, CRLF), one header row and a
// row per sale: number, ISO date, customer, payment, the card number masked
// as on the receipt, the seven item lines, the totals and whether the sale
// is tax-exempt. The card's expiry and the driver's licence stay out.
class SalesCsv {
 public:
  // `sink` takes the text a piece at a time, the header row first.
  SalesCsv(DateRange range, std::function<void(std::string_view)> sink);

  // Adds stored record `number` when it is a sale in the range; an amount
  // that is not a finite number is left empty and noted.
  void Add(int number, std::string_view record);
  // Hands on the text gathered so far: called once more after the last Add.
  void Finish();

  // One line for each thing left out or left empty ("sale 7: SubTotal is not
  // a finite number, left empty").
  const std::vector<std::string>& notes() const { return notes_; }
  int rows() const { return rows_; }

 private:
  bool InRange(const std::optional<std::chrono::year_month_day>& date) const;
  void NoteAmountsNotFinite(int number, const std::array<double, kSaleAmounts>& amounts);

  DateRange range_;
  std::function<void(std::string_view)> sink_;
  // The text not yet handed on.
  std::string text_;
  std::vector<std::string> notes_;
  int rows_ = 0;
};

struct ExportDone {
  int sales = 0;
  // SalesCsv's notes, and one for a torn last record or for records past
  // sale 9999, which are left out.
  std::vector<std::string> notes;
};

// Reads SALES.REC of the open shop folder (none: no sales) in one pass and
// writes its CSV to `sink`. Throws ToolError when SALES.REC cannot be read.
ExportDone ExportSales(int shop_folder, const DateRange& range,
                       const std::function<void(std::string_view)>& sink);

}  // namespace tillbok
