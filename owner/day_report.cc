#include "owner/day_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "console/cp437.h"
#include "program/sales_record.h"
#include "records/amount_text.h"
#include "records/escpos.h"
#include "records/narrow_print.h"
#include "records/running_totals.h"
#include "records/sale_date.h"
#include "store/file_access.h"
#include "store/sales_scan.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// The figures stand in a column this wide on standard output and the line
// printer, a range's days in a table as wide as the line printer's line.
constexpr int kFiguresWidth = 40;
constexpr int kTableWidth = 80;

// "1,234.56", "-0.25": cents as the register's pictures group them.
std::string CentsText(Cents cents) {
  // The sign is set apart first, so -25 is written as "-" and "0.25"; dividing -25 by 100 would
  // lose it.
  const bool negative = cents < 0;
  // Negated as unsigned, which holds the lowest long long too.
  unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                     : static_cast<unsigned long long>(cents);
  std::string digits = std::to_string(rest / 100);
  // Goes from the right in steps of three: "1234567" becomes "1234,567" and then "1,234,567". A
  // group of three or fewer at the front gets no comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  rest %= 100;
  return (negative ? "-" : "") + digits + '.' + static_cast<char>('0' + rest / 10) +
         static_cast<char>('0' + rest % 10);
}

// A running total as the register would show it, or what keeps it from
// showing. One too large for a picture in the exponent form, which stays
// on one line however large it is.
std::string RunningText(double value) {
  if (const std::string_view none = NotAnAmount(value); !none.empty()) return std::string(none);
  if (const std::optional<Cents> cents = AddedCents(value)) return CentsText(*cents);
  std::array<char, 32> text;
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific)
          .ptr;
  return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
}

// A count as the register reads it, or that the register stops at it.
std::string CountText(const std::optional<int>& count) {
  if (!count) return "not a count (Overflow)";
  return std::to_string(*count);
}

std::string DateText(std::chrono::sys_days day) {
  return IsoDateText(std::chrono::year_month_day(day));
}

std::string SalesCount(int count) {
  return std::to_string(count) + (count == 1 ? " sale" : " sales");
}

std::string SalesText(const DayFigures& figures) {
  std::string text = SalesCount(figures.sales) + ", ";
  text += std::to_string(figures.first_sale);
  if (figures.last_sale != figures.first_sale) text += " to " + std::to_string(figures.last_sale);
  return text;
}

// Right-aligned. A text wider than its cell is kept whole and makes the row longer, which AddDays
// looks for. The widths are unsigned, so they are compared before they are subtracted.
std::string Cell(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// Collects the report's lines for one width. Take moves them out, so it comes last.
class ReportLines {
 public:
  explicit ReportLines(int width) : width_(width) {}

  // A label and its value in the figures' column; a text alone, wrapped at
  // the width.
  void Add(std::string_view label, std::string_view value = {}) {
    // On the wide layout a label and value keep to the 40-column figures, while a text alone may
    // use the full line. On a narrow one both use the printer's width.
    const int width = value.empty() || !Wide() ? width_ : kFiguresWidth;
    const std::vector<std::string> added = LabelAndValue(label, value, width);
    lines_.insert(lines_.end(), added.begin(), added.end());
  }
  // Nothing is wrapped here: the caller must keep the line within the width.
  void AddAsIs(std::string line) { lines_.push_back(std::move(line)); }
  void AddEmpty() { lines_.emplace_back(); }

  bool Wide() const { return width_ >= kTableWidth; }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  int width_;
  std::vector<std::string> lines_;
};

void AddFigures(ReportLines& lines, const DayFigures& figures) {
  lines.Add("Sales", std::to_string(figures.sales));
  lines.Add("First sale", std::to_string(figures.first_sale));
  lines.Add("Last sale", std::to_string(figures.last_sale));
  lines.Add("Taxable subtotal", CentsText(figures.taxable));
  lines.Add("Tax-exempt subtotal", CentsText(figures.exempt));
  lines.Add("Tax", CentsText(figures.tax));
  lines.Add("Total", CentsText(figures.total));
  lines.Add("Cash", CentsText(figures.cash));
  lines.Add("Card", CentsText(figures.card));
  // The types split up the Card line above; they are not further amounts to add to it.
  for (const auto& [type, cents] : figures.card_types) {
    lines.Add(type.empty() ? "Card, no type typed" : "Card, " + type, CentsText(cents));
  }
}

void AddRunningTotals(ReportLines& lines, const RunningFigures& running) {
  lines.AddEmpty();
  lines.Add("Running totals of all days, for reference");
  // Why they may differ by a cent from the figures of all days.
  lines.Add("They add the stored amounts, the report the receipts' rounded ones");
  if (!running.day_totals_problem.empty()) {
    lines.Add(running.day_totals_problem);
  } else {
    lines.Add("Sales total (DAYTOTAL.REC)", RunningText(running.sales_total));
    lines.Add("Sale count (DAYTOTAL.REC)", CountText(running.sale_count));
    lines.Add("Tax total (DAYTOTAL.REC)", RunningText(running.tax_total));
  }
  if (!running.exempt_problem.empty()) {
    lines.Add(running.exempt_problem);
  } else {
    lines.Add("Exempt total (EXEMPT1.REC)", RunningText(running.exempt_total));
  }
}

// The sales not in the figures, by number and why, and what else the
// figures may lack.
void AddLeftOut(ReportLines& lines, const DayReport& report) {
  if (report.left_out.empty() && report.notes.empty()) return;
  lines.AddEmpty();
  if (!report.left_out.empty()) {
    lines.Add("Left out of the figures: " + SalesCount(LeftOutCount(report)));
    for (const LeftOutSales& sales : report.left_out) lines.Add(LeftOutText(sales));
  }
  for (const std::string& note : report.notes) lines.Add(note);
}

// One line a day in a table on the wide layout; on a narrow one the day's
// sales and then its three totals, each on a line of its own.
void AddDays(ReportLines& lines, const DayReport& report) {
  constexpr std::size_t kCount = 7;
  constexpr std::size_t kFirst = 7;
  constexpr std::size_t kLast = 6;
  constexpr std::size_t kAmount = 16;
  if (lines.Wide()) {
    lines.AddAsIs(std::string("Date      ") + Cell("Sales", kCount) + Cell("First", kFirst) +
                  Cell("Last", kLast) + Cell("Total", kAmount) + Cell("Cash", kAmount) +
                  Cell("Card", kAmount));
  }
  std::map<std::chrono::sys_days, int> left_out;
  for (const LeftOutSales& sales : report.left_out) {
    if (sales.day) left_out[*sales.day] += sales.count();
  }
  const std::chrono::sys_days last{report.to};
  for (std::chrono::sys_days day{report.from}; day <= last; day += std::chrono::days(1)) {
    const auto found = report.days.find(day);
    const auto missing = left_out.find(day);
    if (found != report.days.end()) {
      const DayFigures& figures = found->second;
      const std::string row =
          DateText(day) + Cell(std::to_string(figures.sales), kCount) +
          Cell(std::to_string(figures.first_sale), kFirst) +
          Cell(std::to_string(figures.last_sale), kLast) + Cell(CentsText(figures.total), kAmount) +
          Cell(CentsText(figures.cash), kAmount) + Cell(CentsText(figures.card), kAmount);
      // A day of amounts too wide for their cells is laid out as on a
      // narrow printer.
      if (lines.Wide() && row.size() <= kTableWidth) {
        lines.AddAsIs(row);
      } else {
        lines.Add(DateText(day) + " " + SalesText(figures));
        lines.Add("Total", CentsText(figures.total));
        lines.Add("Cash", CentsText(figures.cash));
        lines.Add("Card", CentsText(figures.card));
      }
    }
    // A day whose sales were all left out is no day without sales.
    if (missing != left_out.end()) {
      lines.Add(DateText(day) + " " + SalesCount(missing->second) + " left out");
    } else if (found == report.days.end()) {
      lines.Add(DateText(day) + " no sales");
    }
  }
}

// The sums of one stored sale that StoredSale::counted() takes.
DayFigures SumsOfSale(int number, std::string_view record, const StoredSale& sale) {
  const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
  DayFigures figures;
  figures.sales = 1;
  figures.first_sale = figures.last_sale = number;
  const double tax = amounts[kSalesTaxAmount];
  (tax == 0 ? figures.exempt : figures.taxable) = ReceiptCents(amounts[kSubTotalAmount]);
  figures.tax = ReceiptCents(tax);
  figures.total = ReceiptCents(amounts[kGrandTotalAmount]);
  // Cash and card add up to the total: what is not cash counts as card.
  if (sale.payment == Payment::kCash) {
    figures.cash = figures.total;
  } else {
    figures.card = figures.total;
    figures.card_types[FoldedCardType(FieldOf(record, kCardType))] = figures.total;
  }
  return figures;
}

// Record 1 of a running totals file as the register reads it: an absent
// file, or the missing end of a short one, as zero bytes.
std::string TotalsRecord(int shop_folder, const RecordFormat& format) {
  // Filled with zeros first, so whatever the read does not reach stays zero.
  std::string record(static_cast<std::size_t>(format.length), '\0');
  const FileHandle file = OpenStoredFile(shop_folder, format.name);
  if (file.get() >= 0) ReadAt(file.get(), record.data(), record.size(), 0, format.name);
  return record;
}

RunningFigures ReadRunningFigures(int shop_folder) {
  RunningFigures running;
  try {
    using namespace day_totals_fields;
    const std::string record = TotalsRecord(shop_folder, kDayTotalsFile);
    running.sales_total = DecodeReal(FieldOf(record, kDaySalesTotal));
    running.sale_count = CountAsRead(FieldOf(record, kDaySaleCount));
    running.tax_total = DecodeReal(FieldOf(record, kDayTaxTotal));
  } catch (const ToolError& failure) {
    running.day_totals_problem = failure.what();
  }
  try {
    const std::string record = TotalsRecord(shop_folder, kExemptFile);
    running.exempt_total = DecodeReal(FieldOf(record, exempt_fields::kExemptTotal));
  } catch (const ToolError& failure) {
    running.exempt_problem = failure.what();
  }
  return running;
}

}  // namespace

void DayFigures::Add(const DayFigures& other) {
  // Figures without sales have no real sale numbers, and their first_sale must not enter the
  // minimum.
  if (other.sales == 0) return;
  // The sale numbers are settled before `sales` grows, because a count of 0 tells that there is no
  // earlier number to compare. 12 to 14 joined with sale 9 becomes 9 to 14.
  first_sale = sales == 0 ? other.first_sale : std::min(first_sale, other.first_sale);
  last_sale = sales == 0 ? other.last_sale : std::max(last_sale, other.last_sale);
  sales += other.sales;
  taxable += other.taxable;
  exempt += other.exempt;
  tax += other.tax;
  total += other.total;
  cash += other.cash;
  card += other.card;
  for (const auto& [type, cents] : other.card_types) card_types[type] += cents;
}

DayReport ReadDayReport(int shop_folder, std::chrono::year_month_day from,
                        std::chrono::year_month_day to) {
  DayReport report;
  report.from = from;
  report.to = to;
  report.running = ReadRunningFigures(shop_folder);
  const auto leave_out = [&](int number, std::optional<std::chrono::sys_days> day,
                             std::string why) {
    // A damaged stretch of the file is one run, not a line for each sale.
    if (!report.left_out.empty()) {
      LeftOutSales& run = report.left_out.back();
      if (run.last == number - 1 && run.day == day && run.why == why) {
        run.last = number;
        return;
      }
    }
    report.left_out.push_back({number, number, day, std::move(why)});
  };
  const std::string file(kSalesFile.name);
  // Blank records are told only once a sale follows them: at the end of
  // the file they are where the next sales go.
  int blank_first = 0;
  int blank_last = 0;
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  SalesFileEnd end;
  if (sales.get() >= 0) {
    end = ScanSales(sales.get(), [&](int number, std::string_view record) {
      if (IsFreeRecordBytes(record)) {
        if (blank_first == 0) blank_first = number;
        blank_last = number;
        return;
      }
      if (blank_first != 0) {
        report.notes.push_back(file + ": " +
                               (blank_first == blank_last
                                    ? "sale " + std::to_string(blank_first) + " is"
                                    : "sales " + std::to_string(blank_first) + " to " +
                                          std::to_string(blank_last) + " are") +
                               " blank; browsing stops there");
        blank_first = 0;
      }
      StoredSale sale = ReadStoredSale(record);
      const std::optional<std::chrono::year_month_day> date = sale.date.day;
      if (!date) {
        leave_out(number, std::nullopt, std::move(sale.left_out));
        return;
      }
      if (*date < from || *date > to) return;
      if (!sale.counted()) {
        leave_out(number, std::chrono::sys_days(*date), std::move(sale.left_out));
        return;
      }
      const DayFigures figures = SumsOfSale(number, record, sale);
      report.days[std::chrono::sys_days(*date)].Add(figures);
      report.sum.Add(figures);
    });
  }
  for (std::string& note : SalesEndNotes(end)) report.notes.push_back(std::move(note));
  return report;
}

std::string LeftOutText(const LeftOutSales& sales) {
  return (sales.count() == 1
              ? "sale " + std::to_string(sales.first)
              : "sales " + std::to_string(sales.first) + " to " + std::to_string(sales.last)) +
         ": " + sales.why;
}

int LeftOutCount(const DayReport& report) {
  int count = 0;
  for (const LeftOutSales& sales : report.left_out) count += sales.count();
  return count;
}

std::vector<std::string> DayReportWarnings(const DayReport& report) {
  std::vector<std::string> lines;
  for (const LeftOutSales& sales : report.left_out) {
    lines.push_back(LeftOutText(sales) + ", left out");
  }
  lines.insert(lines.end(), report.notes.begin(), report.notes.end());
  return lines;
}

std::vector<std::string> DayReportLines(const DayReport& report, int width) {
  ReportLines lines(width);
  const std::chrono::sys_days from{report.from};
  const std::chrono::sys_days to{report.to};
  const bool one_day = from == to;
  if (one_day) {
    lines.Add("Day report " + DateText(from));
  } else {
    lines.Add("Day report " + DateText(from) + " to " + DateText(to));
    AddDays(lines, report);
    lines.AddEmpty();
    const int days = static_cast<int>((to - from).count()) + 1;
    lines.Add("Sum of the " + std::to_string(days) + " days");
  }
  if (report.sum.sales != 0) {
    AddFigures(lines, report.sum);
  } else if (report.left_out.empty()) {
    lines.Add(one_day ? "No sales on this day" : "No sales on these days");
  } else {
    lines.Add(one_day ? "No sales added up on this day" : "No sales added up on these days");
  }
  AddLeftOut(lines, report);
  AddRunningTotals(lines, report.running);
  return lines.Take();
}

std::string DayReportText(const DayReport& report) {
  std::string text;
  for (const std::string& line : DayReportLines(report, kTableWidth)) {
    // The lines hold code page 437 bytes, such as those of a typed card type, and become UTF-8
    // only here. The layout can therefore count one byte as one column.
    for (const char c : line) text += Cp437Utf8(static_cast<std::uint8_t>(c));
    text += '\n';
  }
  return text;
}

std::string DayReportPrint(const DayReport& report, const PrinterSetting& setting) {
  std::string bytes;
  // The line printer gets plain lines of the table width, each ended by CR LF, and setting.width
  // is not used. The other kind is laid out at setting.width and framed by the ESC/POS start and
  // the feed and cut.
  if (setting.kind == PrinterKind::kLine) {
    for (const std::string& line : DayReportLines(report, kTableWidth)) bytes += line + "\r\n";
    return bytes;
  }
  bytes = EscPosStart();
  for (const std::string& line : DayReportLines(report, setting.width)) bytes += EscPosLine(line);
  return bytes + EscPosFeedAndCut();
}

// Sends until nothing is left, asking send_again at each fault; a false answer ends in a
// ToolError. Empty bytes send nothing.
void SendToPrinter(PrinterPort& port, std::string_view bytes,
                   const std::function<bool(const std::string& fault)>& send_again) {
  const std::size_t size = bytes.size();
  while (!bytes.empty()) {
    const PrinterSend sent = port.Send(bytes);
    // Bytes already taken are dropped before the fault is looked at, so a new try does not print
    // them twice. If 200 of 500 are taken, it goes on from byte 200, and giving up then says
    // "printed in part".
    bytes.remove_prefix(std::min(sent.taken, bytes.size()));
    if (sent.ok() || send_again(sent.fault)) continue;
    throw ToolError(sent.fault +
                    (bytes.size() == size ? "; nothing printed" : "; printed in part"));
  }
}

}  // namespace tillbok
