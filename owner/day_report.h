#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_port.h"
#include "records/amount_text.h"
#include "records/card_type.h"
#include "records/stored_sale.h"
#include "store/printer_setting.h"

namespace tillbok {

// What the sales of a day (or of several) add up to, each figure the sum of
// the sales' amounts in ReceiptCents.
struct DayFigures {
  int sales = 0;
  int first_sale = 0;  // the lowest sale number; 0 while there is none
  int last_sale = 0;   // the highest
  Cents taxable = 0;   // SubTotal of the sales with tax
  Cents exempt = 0;    // SubTotal of the sales whose SalesTax is exactly 0
  Cents tax = 0;
  Cents total = 0;  // GrandTotal
  Cents cash = 0;   // GrandTotal of the sales PaymentOf names cash
  Cents card = 0;   // GrandTotal of the others (card, or neither)
  // The card total of each FoldedCardType.
  std::map<std::string, Cents> card_types;

  void Add(const DayFigures& other);
  bool operator==(const DayFigures&) const = default;
};

// DAYTOTAL.REC's and EXEMPT1.REC's figures as the register reads them (an
// absent file or a short one as zeros; the count by CountAsRead, empty where
// the register stops with "Overflow"), or why a file could not be read.
struct RunningFigures {
  double sales_total = 0;
  std::optional<int> sale_count = 0;
  double tax_total = 0;
  double exempt_total = 0;
  std::string day_totals_problem;
  std::string exempt_problem;
};

// Stored sales next to each other in SALES.REC that are not in the
// figures, for one reason.
struct LeftOutSales {
  int first = 0;
  int last = 0;
  // The day of their SaleDate; none when it is no real day, so that they
  // may be of any day.
  std::optional<std::chrono::sys_days> day;
  std::string why;  // "SubTotal is not a finite number"

  int count() const { return last - first + 1; }
  bool operator==(const LeftOutSales&) const = default;
};

struct DayReport {
  std::chrono::year_month_day from;
  std::chrono::year_month_day to;
  // The days from `from` to `to` with sales in the figures.
  std::map<std::chrono::sys_days, DayFigures> days;
  DayFigures sum;
  RunningFigures running;
  // The sales of these days that could not be added up, and those whose
  // date is no real day, in sale order.
  std::vector<LeftOutSales> left_out;
  // What else SALES.REC holds that the figures lack or the register does
  // not show: a torn last record, records past sale 9999, blank records
  // that sales follow (the register's browsing stops at them).
  std::vector<std::string> notes;
};

// "sale 7: SubTotal is not a finite number", "sales 4 to 6: ...".
std::string LeftOutText(const LeftOutSales& sales);

// How many sales `report.left_out` holds.
int LeftOutCount(const DayReport& report);

// The report's warnings for standard error, each on a line of its own:
// every run of left-out sales ("..., left out") and every note.
std::vector<std::string> DayReportWarnings(const DayReport& report);

// Reads SALES.REC of the open shop folder (none: no sales) in one pass and
// the two running totals files, and sums the sales of each day from `from`
// to `to` by their own SaleDate; an altered sale counts on that date with
// the amounts stored now. A sale that StoredSale::counted() refuses (its
// date no real day or in year 0, or one of SubTotal, SalesTax and
// GrandTotal not finite or too large to add) is left out, in `left_out`. Changes nothing. Throws
// ToolError when SALES.REC cannot be read.
DayReport ReadDayReport(int shop_folder, std::chrono::year_month_day from,
                        std::chrono::year_month_day to);

// The report as lines of code page 437 bytes, none wider than `width` and
// none with a trailing blank. At 80 columns and more: the figures in a column
// of 40, a range's days as a table of one line a day. Narrower, a receipt
// printer's: everything laid out for the width. Sales left out and the
// notes are told after the figures. Needs a width of at least 32.
std::vector<std::string> DayReportLines(const DayReport& report, int width);

// The report for standard output: the 80-column lines in UTF-8, each ended
// by a line feed.
std::string DayReportText(const DayReport& report);

// The bytes of the report on the shop's printer: on the line printer its
// 80-column lines, each ended by CR LF; on a receipt printer its lines for
// the width inside EscPosStart and EscPosFeedAndCut, each as EscPosLine.
std::string DayReportPrint(const DayReport& report, const PrinterSetting& setting);

// Sends `bytes` through `port`. After a fault, `send_again(fault)` is asked:
// true sends the rest (from the first byte the printer did not take, so
// nothing is printed twice), false gives up with a ToolError naming the
// fault and whether any of the print went out.
void SendToPrinter(PrinterPort& port, std::string_view bytes,
                   const std::function<bool(const std::string& fault)>& send_again);

}  // namespace tillbok
