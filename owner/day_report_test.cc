/*
 * Checks the day report from the stored sales through to the bytes at the printer, against a shop
 * folder that the fixture writes afresh for each test that needs one. Expected figures come from
 * the sales' receipts through FromReceipts and PrintedCents, while written-out lines pin the
 * wording and the columns. Tests that need an unusual sale rewrite SALES.REC and read again, which
 * works because Read opens the folder at every call. The DayWordTest tests run the command in this
 * process, so NoTerminalInput and TerminalInput can swap its standard input while they live.
 */
#include "owner/day_report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "console/picture.h"
#include "program/sales_record.h"
#include "records/escpos.h"
#include "records/sale_date.h"
#include "records/sale_print.h"
#include "store/file_access.h"
#include "tests/child_process.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;
using std::chrono::year_month_day;

// Tests name a date by its day number alone, always in March 2026. The number is not checked:
// Day(40) would build a date whose ok() is false.
constexpr year_month_day Day(int day) {
  return {std::chrono::year(2026), std::chrono::month(3), std::chrono::day(unsigned(day))};
}

// What the day shop's sales are, told apart from the code that judges them.
struct SaleFacts {
  // Sends the whole total to cash or to card. A sale that is neither must be false here, since the
  // report counts it as card.
  bool cash;
  // Sends the whole subtotal to exempt or to taxable; no sale is split between the two.
  bool exempt;
  const char* card_type;  // as the report groups it
};
// Sale n stands at index n - 1, so the rows must keep the order of the shop's sale numbers. The
// card types are given as already folded, which is why sales 4 and 5 share one spelling here.
constexpr SaleFacts kFacts[kDayShopSales] = {
    {true, false, ""},
    {false, false, "VISA"},
    {false, true, "VISA"},
    {false, false, "MASTER CARD"},
    {false, false, "MASTER CARD"},
    {true, true, ""},
    {true, false, ""},
    {false, false, ""},
};

// The amount a receipt line ends in ("SUB TOTAL $        1.01"), in cents.
Cents PrintedCents(const std::string& line) {
  // Gathers the digits and skips everything else, so the dollar sign, commas and the point drop
  // out: "1.01" runs through 1, 10 and 101. This needs a label without digits and an amount shown
  // with two decimals; "1.5" would come out as 15 cents.
  Cents cents = 0;
  for (const char c : line) {
    if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
  }
  // A minus anywhere in the line makes the amount negative, so it does not matter on which side of
  // the dollar sign it is printed.
  return line.find('-') != std::string::npos ? -cents : cents;
}

// The figures of the sales `numbers` of the day shop, from their receipts.
DayFigures FromReceipts(std::initializer_list<int> numbers) {
  // Starts from zeros, so an empty list of numbers gives the same figures as a day without sales.
  DayFigures figures;
  for (const int number : numbers) {
    Cents sub_total = 0;
    Cents tax = 0;
    Cents total = 0;
    // Takes the amounts from the printed lines and not from the record, so each is already rounded
    // to cents on its own before anything is added.
    for (const std::string& line : SaleLines(DayShopSale(number), number, "", SaleCopy::kReceipt)) {
      if (line.starts_with("SUB TOTAL ")) sub_total = PrintedCents(line);
      if (line.starts_with("SALES TAX $  ")) tax = PrintedCents(line);
      if (line.starts_with("THE TOTAL ")) total = PrintedCents(line);
    }
    // Sale numbers start at 1 and the table at 0.
    const SaleFacts& facts = kFacts[number - 1];
    // One sale is its own first and last. Building it as complete figures lets Add do the merging,
    // including the rule that a first_sale of 0 means none yet and must not win as the lowest
    // number.
    DayFigures sale{.sales = 1,
                    .first_sale = number,
                    .last_sale = number,
                    .taxable = facts.exempt ? 0 : sub_total,
                    .exempt = facts.exempt ? sub_total : 0,
                    .tax = tax,
                    .total = total,
                    .cash = facts.cash ? total : 0,
                    .card = facts.cash ? 0 : total,
                    .card_types = {}};
    // A cash sale must not create an entry, not even one of zero, because DayFigures compares the
    // maps as well and an extra key would make equal figures differ.
    if (!facts.cash) sale.card_types[facts.card_type] = total;
    figures.Add(sale);
  }
  return figures;
}

// Gives every test a day shop of its own, which it may damage freely without touching what the
// next one reads.
class DayReportTest : public testing::Test {
 protected:
  // shop_ is built before this body runs, although it is declared further down, so its path is
  // ready here.
  DayReportTest() { WriteDayShop(shop_.path()); }

  // Opens the folder anew each time, so a test sees what it has just written. The handle has to
  // stay alive until ReadDayReport returns, as that is given only the bare descriptor.
  DayReport Read(year_month_day from, year_month_day to) const {
    const FileHandle folder = OpenFolder(shop_.path(), true);
    return ReadDayReport(folder.get(), from, to);
  }
  DayReport Read(year_month_day day) const { return Read(day, day); }

  TempDir shop_;
};

TEST_F(DayReportTest, EachFigureIsTheSumOfTheReceiptsRoundedAmounts) {
  // The expected sums are built once from the receipts. 2026-03-04 has none, so it also checks
  // that a day between days with sales stays at zeros.
  static const struct {
    year_month_day day;
    DayFigures figures;
  } kDays[] = {
      // Sale 2 was altered later: it counts on its own day at its amounts now.
      {Day(2), FromReceipts({1, 2, 3})}, {Day(3), FromReceipts({4, 5})}, {Day(4), {}},
      {Day(5), FromReceipts({6, 7})},    {Day(6), FromReceipts({8})},
  };
  for (const auto& day : kDays) {
    const DayReport report = Read(day.day);
    const std::string what = IsoDateText(day.day);
    EXPECT_EQ(report.sum, day.figures) << what;
    // This holds to the cent because both sides add the same rounded GrandTotals. The other parts
    // need not add up: on 2026-03-02 the subtotals and tax make 21.14 + 5.01 + 1.59 = 27.74, while
    // the total is 27.72.
    EXPECT_EQ(report.sum.cash + report.sum.card, report.sum.total) << what;
    // A day without sales has no entry in `days` at all, rather than an entry of zeros.
    EXPECT_EQ(report.days.size(), day.figures.sales == 0 ? 0u : 1u) << what;
    EXPECT_TRUE(report.notes.empty()) << what;
  }

  // The fixture tells rounding each receipt from rounding the sum: the
  // unrounded taxes of 2026-03-02 add up to 1.58, the receipts' to 1.59.
  EXPECT_EQ(ReceiptCents(DayShopSale(1).SalesTax + DayShopSale(2).SalesTax), 158);
  EXPECT_EQ(FromReceipts({1, 2, 3}).tax, 159);
  // "VISA" and "visa " are one; so are "Master  Card" and "MASTER CARD ".
  EXPECT_EQ(Read(Day(2)).sum.card_types.size(), 1u);
  EXPECT_EQ(Read(Day(3)).sum.card_types.size(), 1u);
}

TEST_F(DayReportTest, ARangeGivesOneLineADayAndTheirSum) {
  // The range takes in both its ends; sale 8 of 2026-03-06 falls just outside.
  const DayReport report = Read(Day(2), Day(5));
  EXPECT_EQ(report.sum, FromReceipts({1, 2, 3, 4, 5, 6, 7})) << "sale 8 is a day later";
  // Four days are asked for, but 2026-03-04 has no sales and so no entry. The text below must
  // still give it a line, and "Sum of the 4 days" counts calendar days.
  ASSERT_EQ(report.days.size(), 3u);
  for (const int day : {2, 3, 5}) {
    // A day's figures must not depend on whether it is read alone or inside a range.
    EXPECT_EQ(report.days.at(std::chrono::sys_days(Day(day))), Read(Day(day)).sum) << day;
  }

  // Written out in full to pin wording and columns, and to check the sums without Add: the days'
  // totals 27.72 + 3.00 + 13.23 make 43.95, and the two card types 3.00 + 26.59 make the 29.59 of
  // Card. The running count is 8 against 7 sales because the running totals cover sale 8 too.
  EXPECT_EQ(DayReportText(report),
            "Day report 2026-03-02 to 2026-03-05\n"
            "Date        Sales  First  Last           Total            Cash            Card\n"
            "2026-03-02      3      1     3           27.72            1.13           26.59\n"
            "2026-03-03      2      4     5            3.00            0.00            3.00\n"
            "2026-03-04 no sales\n"
            "2026-03-05      2      6     7           13.23           13.23            0.00\n"
            "\n"
            "Sum of the 4 days\n"
            "Sales                                  7\n"
            "First sale                             1\n"
            "Last sale                              7\n"
            "Taxable subtotal                   26.95\n"
            "Tax-exempt subtotal                15.02\n"
            "Tax                                 2.01\n"
            "Total                              43.95\n"
            "Cash                               14.36\n"
            "Card                               29.59\n"
            "Card, MASTER CARD                   3.00\n"
            "Card, VISA                         26.59\n"
            "\n"
            "Running totals of all days, for reference\n"
            "They add the stored amounts, the report the receipts' rounded ones\n"
            "Sales total (DAYTOTAL.REC)         48.77\n"
            "Sale count (DAYTOTAL.REC)              8\n"
            "Tax total (DAYTOTAL.REC)            2.33\n"
            "Exempt total (EXEMPT1.REC)         15.01\n");
}

TEST_F(DayReportTest, ADayWithoutSalesSaysSo) {
  const std::vector<std::string> day = DayReportLines(Read(Day(4)), 80);
  // Stops the test before the indexing below could run past the end of a shorter report.
  ASSERT_GE(day.size(), 2u);
  EXPECT_EQ(day[0], "Day report 2026-03-04");
  EXPECT_EQ(day[1], "No sales on this day");

  // Both days lie after the last sale. Each still gets its line, and the closing sentence speaks
  // of "these days" where a single day has "this day".
  const std::vector<std::string> range = DayReportLines(Read(Day(7), Day(8)), 80);
  const std::vector<std::string> expected = {
      "Day report 2026-03-07 to 2026-03-08",
      "Date        Sales  First  Last           Total            Cash            Card",
      "2026-03-07 no sales",
      "2026-03-08 no sales",
      "",
      "Sum of the 2 days",
      "No sales on these days",
  };
  ASSERT_GE(range.size(), expected.size());
  // Only the beginning is compared, since the running totals follow and are not at issue here.
  EXPECT_EQ(std::vector(range.begin(), range.begin() + expected.size()), expected);
}

TEST_F(DayReportTest, RecordsThatCannotBeSummedAreLeftOutAndNoted) {
  const std::string sales = ReadBytes(shop_.path() / "SALES.REC");
  // Puts one record in the place of sale `number` and leaves the others where they are. An empty
  // `changed` starts from the shop's own file; passing the result of another call stacks changes,
  // as the case with two damaged sales does.
  const auto with_sale = [&](int number, const SalesRecord& sale,
                             std::string changed = std::string()) {
    if (changed.empty()) changed = sales;
    // Records are of one length and a sale's number is its position: with 647 bytes each, sale 2
    // starts at byte 647. A replacement of another length would shift every later sale.
    changed.replace(static_cast<std::size_t>(number - 1) * kSalesRecordLength, kSalesRecordLength,
                    EncodeSale(sale));
    return changed;
  };
  // Changes a fresh copy of sale 2, so no case inherits another's damage. Sale 2 belongs to
  // 2026-03-02, and leaving it out turns the day's figures into those of sales 1 and 3.
  const auto sale_two = [](auto change) {
    SalesRecord sale = DayShopSale(2);
    change(sale);
    return sale;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Makes the same fault for any sale number, because neighbours join into one run only when the
  // reason is the same.
  const auto no_sub_total = [&](int number) {
    SalesRecord sale = DayShopSale(number);
    sale.SubTotal = nan;
    return sale;
  };
  // The cases part what stops a sale from being added from what does not: the date and the three
  // amounts matter, an item price does not. The limit itself is already too large, on the negative
  // side as well, since a GrandTotal of exactly -kLargestAddedAmount is refused.
  const struct {
    const char* what;
    std::string sales;
    DayFigures figures;  // of 2026-03-02
    // What DayReportWarnings gives for this day alone. A sale without a real date is told
    // whichever day is asked for, while a damaged sale with a date is told only for its own day.
    std::vector<std::string> warnings;
  } kCases[] = {
      {"a SubTotal that is not a number",
       with_sale(2, sale_two([&](SalesRecord& s) { s.SubTotal = nan; })),
       FromReceipts({1, 3}),
       {"sale 2: SubTotal is not a finite number, left out"}},
      {"an infinite SalesTax",
       with_sale(2, sale_two([](SalesRecord& s) { s.SalesTax = HUGE_VAL; })),
       FromReceipts({1, 3}),
       {"sale 2: SalesTax is not a finite number, left out"}},
      {"a GrandTotal too large to add",
       with_sale(2, sale_two([](SalesRecord& s) { s.GrandTotal = -kLargestAddedAmount; })),
       FromReceipts({1, 3}),
       {"sale 2: GrandTotal is too large to add, left out"}},
      {"an item price that is not a number: the totals still add",
       with_sale(2, sale_two([&](SalesRecord& s) { s.ItemPrice[3] = nan; })),
       FromReceipts({1, 2, 3}),
       {}},
      {"a date that is no real day",
       with_sale(2, sale_two([](SalesRecord& s) { s.SaleDate = "02-30-2026"; })),
       FromReceipts({1, 3}),
       {"sale 2: its date is no real day, left out"}},
      {"damaged sales side by side are one run",
       with_sale(3, no_sub_total(3), with_sale(2, no_sub_total(2))),
       FromReceipts({1}),
       {"sales 2 to 3: SubTotal is not a finite number, left out"}},
      {"a blank record among the sales is no sale, but the register's browsing stops there",
       sales.substr(0, kSalesRecordLength) + std::string(kSalesRecordLength, '\0') +
           sales.substr(2 * kSalesRecordLength),
       FromReceipts({1, 3}),
       {"SALES.REC: sale 2 is blank; browsing stops there"}},
      {"blank records at the end are where the next sales go",
       sales + std::string(2 * kSalesRecordLength, '\0'),
       FromReceipts({1, 2, 3}),
       {}},
      {"a torn last record",
       sales + std::string(100, 'x'),
       FromReceipts({1, 2, 3}),
       {"SALES.REC: the last record is torn (100 of its 647 bytes), left out"}},
      {"a damaged sale of another day is not this day's",
       with_sale(5,
                 [&] {
                   SalesRecord sale = DayShopSale(5);
                   // Sale 5 is dated 2026-03-03, so its damage must leave both the figures and the
                   // warnings of 2026-03-02 untouched.
                   sale.GrandTotal = nan;
                   return sale;
                 }()),
       FromReceipts({1, 2, 3}),
       {}},
  };
  for (const auto& c : kCases) {
    // Each case holds a complete file, so it replaces what the case before it left.
    WriteBytes(shop_.path() / "SALES.REC", c.sales);
    const DayReport report = Read(Day(2));
    EXPECT_EQ(report.sum, c.figures) << c.what;
    EXPECT_EQ(DayReportWarnings(report), c.warnings) << c.what;
  }
}

TEST_F(DayReportTest, RunningTotalsAreReadAsTheRegisterReadsThem) {
  // A short DAYTOTAL.REC ends in zeros; an EXEMPT1.REC that is no file is
  // named in the report, which still gives the day.
  WriteBytes(shop_.path() / "DAYTOTAL.REC", DayTotalsRecord(12.345, 8, 0.5).substr(0, 12));
  // The file has to go first, as a directory cannot be created over it. A directory by that name
  // exists but cannot be read as a record, unlike an absent file, which counts as zeros.
  fs::remove(shop_.path() / "EXEMPT1.REC");
  fs::create_directory(shop_.path() / "EXEMPT1.REC");
  const std::vector<std::string> lines = DayReportLines(Read(Day(2)), 80);
  // The running totals end the report, so the last six lines are that block. Of the 12 bytes kept,
  // the sales total is whole and shows as 12.35; the count of 8 and the tax of 0.5 are cut away
  // and read as zeros. The EXEMPT1.REC problem takes the place of its figure.
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Running totals of all days, for reference",
                      "They add the stored amounts, the report the receipts' rounded ones",
                      "Sales total (DAYTOTAL.REC)         12.35",
                      "Sale count (DAYTOTAL.REC)              0",
                      "Tax total (DAYTOTAL.REC)            0.00",
                      "EXEMPT1.REC: not a regular file",
                  }));
  // Trouble with a running totals file must not reach the figures, which come from SALES.REC
  // alone.
  EXPECT_EQ(Read(Day(2)).sum, FromReceipts({1, 2, 3}));
}

TEST_F(DayReportTest, TheFiguresAsTheReportWritesThem) {
  struct Sale {
    double sub_total;
    double tax;
    double total;
    // Kept as typed, with its padding and in small or capital letters, because the report has to
    // recognise each form.
    const char* cash;  // the CASH? answer as stored
    const char* card_type;
  };
  using Figures = std::vector<std::pair<std::string, std::string>>;
  static const struct {
    const char* what;
    std::vector<Sale> sales;  // all on 2026-03-02, numbered from 1
    // Only the lines that matter to a case are listed; others in the report go unchecked.
    Figures figures;          // each line's label and value
  } kCases[] = {
      {"five cents",
       {{0.05, 0, 0.05, "YES", ""}},
       {{"Sales", "1"},
        {"First sale", "1"},
        {"Last sale", "1"},
        {"Taxable subtotal", "0.00"},
        {"Tax-exempt subtotal", "0.05"},
        {"Tax", "0.00"},
        {"Total", "0.05"},
        {"Cash", "0.05"},
        {"Card", "0.00"}}},
      {"hundreds have no comma before them",
       {{114.31, 9.14, 123.45, "YES", ""}},
       {{"Taxable subtotal", "114.31"},
        {"Tax-exempt subtotal", "0.00"},
        {"Tax", "9.14"},
        {"Total", "123.45"},
        {"Cash", "123.45"}}},
      {"thousands have",
       {{1143.11, 91.45, 1234.56, "NO ", "VISA"}},
       {{"Total", "1,234.56"}, {"Cash", "0.00"}, {"Card", "1,234.56"}, {"Card, VISA", "1,234.56"}}},
      {"a card sale answered in small letters",
       {{10, 0.8, 10.8, "no ", "amex"}},
       {{"Cash", "0.00"}, {"Card", "10.80"}, {"Card, AMEX", "10.80"}}},
      {"a taxed refund stays taxable, and a negative sum keeps its minus",
       {{5, 0.4, 5.4, "YES", ""}, {-10, -0.8, -10.8, "YES", ""}},
       {{"Sales", "2"},
        {"First sale", "1"},
        {"Last sale", "2"},
        {"Taxable subtotal", "-5.00"},
        {"Tax-exempt subtotal", "0.00"},
        {"Tax", "-0.40"},
        {"Total", "-5.40"},
        {"Cash", "-5.40"}}},
  };
  for (const auto& c : kCases) {
    std::string sales;
    for (const Sale& made : c.sales) {
      // Sale 2 supplies the date 2026-03-02 and the fields a case does not set. The numbers come
      // from the order of writing, so the first sale of a case is sale 1.
      SalesRecord sale = DayShopSale(2);
      sale.CashFlag = made.cash;
      // CR CARD? as the form answers it from CASH?.
      sale.CardFlag = std::string_view(made.cash) == "YES" ? "NO " : "YES";
      sale.CardType = made.card_type;
      // The first item carries the whole subtotal and the rest are cleared, so that sale 2's own
      // prices do not stay behind beside the new amounts.
      sale.ItemPrice = {made.sub_total, 0, 0, 0, 0, 0, 0};
      sale.SubTotal = made.sub_total;
      sale.SalesTax = made.tax;
      sale.GrandTotal = made.total;
      sales += EncodeSale(sale);
    }
    WriteBytes(shop_.path() / "SALES.REC", sales);
    for (const int width : {80, 32}) {
      const std::vector<std::string> lines = DayReportLines(Read(Day(2)), width);
      // The figures stand in a column of 40 on the line printer's width.
      const std::size_t column = std::size_t(std::min(width, 40));
      for (const auto& [label, value] : c.figures) {
        // Label and value must fit the column together, because the count of blanks is unsigned
        // and would wrap round below zero. "Total" and "1,234.56" leave 27 blanks in 40 columns
        // and 19 in 32.
        const std::string line =
            label + std::string(column - label.size() - value.size(), ' ') + value;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << c.what << " in " << width << ": " << line;
      }
    }
  }
}

TEST_F(DayReportTest, ARunningTotalTooLargeForAPictureStaysOnOneLine) {
  // The label takes 26 characters, so with one blank between, "1e+12" just fits in 32 columns.
  // "not a number" fits in 40 but not in 32, and "999,999,999,999.99" with its 18 characters goes
  // to the line below in both.
  static const struct {
    double total;
    const char* shown;
  } kCases[] = {
      {999999999999.99, "999,999,999,999.99"},
      {1e12, "1e+12"},
      {1.6e307, "1.6e+307"},
      {-1.2345678901234567e300, "-1.2345678901234567e+300"},
      {std::numeric_limits<double>::infinity(), "infinite"},
      {std::numeric_limits<double>::quiet_NaN(), "not a number"},
  };
  for (const auto& c : kCases) {
    // Only the sales total changes; count and tax stay ordinary, so that the line after it can be
    // recognised.
    WriteBytes(shop_.path() / "DAYTOTAL.REC", DayTotalsRecord(c.total, 8, 2.33));
    for (const int width : {80, 32}) {
      const std::vector<std::string> lines = DayReportLines(Read(Day(2)), width);
      const std::string what = c.shown + std::string(" in ") + std::to_string(width);
      const auto label = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Sales total (DAYTOTAL.REC)");
      });
      ASSERT_NE(label, lines.end()) << what;
      // The figure right-aligned after its label, or on the one line below
      // where both do not fit.
      const std::string blanks_and_figure =
          std::string(std::size_t(std::min(width, 40)) - std::strlen(c.shown), ' ') + c.shown;
      // The blank in front matters: it keeps a figure that runs into its label, or the tail of a
      // longer one, from passing.
      const bool after = label->ends_with(" " + std::string(c.shown));
      EXPECT_TRUE(after || label[1] == blanks_and_figure) << what << ": " << label[1];
      // The count must follow directly, on the next line or the one after, so a figure broken over
      // several lines would fail.
      EXPECT_TRUE(label[after ? 1 : 2].starts_with("Sale count")) << what;
    }
  }
}

TEST_F(DayReportTest, ReceiptPrinterLinesFitTheWidthAndCarryEveryFigure) {
  using Figures = std::vector<std::pair<std::string, std::string>>;
  // On narrow paper the table of days does not fit, so a day with sales becomes a heading such as
  // "2026-03-02 3 sales, 1 to 3" with its total, cash and card below it.
  static const struct {
    year_month_day from;
    year_month_day to;
    // Lines of a label and its value, right-aligned at the line's end; a
    // line with no value stands as it is.
    Figures figures;
  } kReports[] = {
      {Day(2),
       Day(2),
       {{"Sales", "3"},
        {"First sale", "1"},
        {"Last sale", "3"},
        {"Taxable subtotal", "21.14"},
        {"Tax-exempt subtotal", "5.01"},
        {"Tax", "1.59"},
        {"Total", "27.72"},
        {"Cash", "1.13"},
        {"Card", "26.59"},
        {"Card, VISA", "26.59"},
        {"Sales total (DAYTOTAL.REC)", "48.77"},
        {"Exempt total (EXEMPT1.REC)", "15.01"}}},
      {Day(2),
       Day(5),
       {{"2026-03-02 3 sales, 1 to 3", ""},
        {"Total", "27.72"},
        {"Cash", "1.13"},
        {"Card", "26.59"},
        {"2026-03-04 no sales", ""},
        {"Sum of the 4 days", ""},
        {"Taxable subtotal", "26.95"},
        {"Tax-exempt subtotal", "15.02"},
        {"Card, MASTER CARD", "3.00"}}},
  };
  // 32 is the narrowest width the layout promises. There "Sales total (DAYTOTAL.REC)" and "48.77"
  // take 31 columns and leave a single blank between them.
  for (const int width : {32, 42, 48}) {
    for (const auto& report : kReports) {
      const std::vector<std::string> lines = DayReportLines(Read(report.from, report.to), width);
      const std::string what = std::to_string(width) + " columns to " + IsoDateText(report.to);
      // Checks every line of the report, not only the listed ones, since one line too wide would
      // wrap on the paper.
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), std::size_t(width)) << what << ": " << line;
        EXPECT_FALSE(line.ends_with(' ')) << what << ": " << line;
      }
      for (const auto& [label, value] : report.figures) {
        const std::string line =
            value.empty()
                ? label
                : label + std::string(std::size_t(width) - label.size() - value.size(), ' ') +
                      value;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << what << ": " << line;
      }
    }
  }
}

TEST_F(DayReportTest, PrintIsTheLinePrintersLinesOrFramedForAReceiptPrinter) {
  const DayReport report = Read(Day(2), Day(5));
  std::string line_print;
  for (const std::string& line : DayReportLines(report, 80)) {
    EXPECT_LE(line.size(), 80u) << line;
    line_print += line + "\r\n";
  }
  // The default setting is the line printer, which gets the 80-column lines with CR LF and no
  // codes around them.
  EXPECT_EQ(DayReportPrint(report, {}), line_print);

  // The last value turns the cash drawer on. The expected bytes hold only start, lines, feed and
  // cut, so the setting must not open the drawer for a report.
  const PrinterSetting receipt{PrinterKind::kEscPos, 42, true};
  std::string receipt_print = EscPosStart();
  for (const std::string& line : DayReportLines(report, 42)) receipt_print += EscPosLine(line);
  receipt_print += EscPosFeedAndCut();
  EXPECT_EQ(DayReportPrint(report, receipt), receipt_print) << "no drawer pulse for a report";
}

TEST_F(DayReportTest, ADayTooWideForTheTableStillFitsTheLinePrinter) {
  SalesRecord large = DayShopSale(2);
  // Shown as 900,000,000,000.00 this takes 18 characters, and the table gives an amount 16. It is
  // still small enough to be added, so the sale counts.
  large.GrandTotal = 9e11;
  std::string sales = ReadBytes(shop_.path() / "SALES.REC");
  sales.replace(kSalesRecordLength, kSalesRecordLength, EncodeSale(large));
  WriteBytes(shop_.path() / "SALES.REC", sales);
  const std::vector<std::string> lines = DayReportLines(Read(Day(2), Day(3)), 80);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // Only the day that does not fit changes to the narrow form; its neighbour keeps its line in the
  // table.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2026-03-02 3 sales, 1 to 3"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "2026-03-03      2      4     5            3.00            0.00            "
                      "3.00"),
            lines.end());
}

// Standard input from /dev/null while alive: no terminal to answer a
// printer fault, wherever the tests are run from.
class NoTerminalInput {
 public:
  // A duplicate keeps the real standard input open, because dup2 closes whatever descriptor 0
  // stood for.
  NoTerminalInput() : saved_(::dup(STDIN_FILENO)) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  // Puts the saved input back before closing the duplicate, so later tests read from where they
  // did before.
  ~NoTerminalInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same descriptor a second time.
  NoTerminalInput(const NoTerminalInput&) = delete;
  NoTerminalInput& operator=(const NoTerminalInput&) = delete;

 private:
  // Owned by this object from the dup to the destructor.
  int saved_;
};

// Standard input a terminal while alive, on which Enter is pressed each
// time the program reads a line; `before_enter` runs first, as a clerk
// mends the printer before pressing it.
class TerminalInput : public std::streambuf {
 public:
  // The program sees a real terminal on descriptor 0, while the characters it reads through
  // std::cin come from this buffer. Both are needed: the descriptor shows that someone is there to
  // ask, the buffer gives the answer.
  explicit TerminalInput(std::function<void()> before_enter)
      : before_enter_(std::move(before_enter)), saved_(::dup(STDIN_FILENO)) {
    // The terminal's other end can be opened only after grantpt and unlockpt. O_NOCTTY keeps it
    // from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ::dup2(terminal, STDIN_FILENO);
    ::close(terminal);
    // The lines are typed here rather than through the terminal, so that
    // each comes just as it is read.
    cin_buffer_ = std::cin.rdbuf(this);
  }
  ~TerminalInput() override {
    // Comes first, so that std::cin never points to a buffer that is being destroyed. The master
    // is closed last, once nothing uses the terminal any more.
    std::cin.rdbuf(cin_buffer_);
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    ::close(master_);
  }
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Tells how often the program waited for Enter, as each line read costs exactly one underflow.
  int lines_read() const { return lines_read_; }

 protected:
  // Called when std::cin has used up its characters. It offers a single line feed, which ends one
  // line, so the next line read comes back here and runs before_enter_ again.
  int_type underflow() override {
    // Runs before the line feed is handed over, so the printer is already mended when the program
    // goes on to try again.
    before_enter_();
    ++lines_read_;
    setg(&enter_, &enter_, &enter_ + 1);
    return traits_type::to_int_type(enter_);
  }

 private:
  std::function<void()> before_enter_;
  int saved_;
  // Held open while the object lives; closing it would hang up the terminal on descriptor 0.
  int master_ = -1;
  // The buffer std::cin had before; borrowed, and only put back.
  std::streambuf* cin_buffer_ = nullptr;
  // The whole read area, so it has to live as long as the object.
  char enter_ = '\n';
  int lines_read_ = 0;
};

using DayWordTest = DayReportTest;

TEST_F(DayWordTest, TellsTheDayOrRangeOnStandardOutputAndChangesNothing) {
  // Taken before any run and compared after all four, so that telling a day is shown to write
  // nothing to the shop folder.
  const auto before = FolderSnapshot(shop_.path());
  // Both ways of writing a date and both ways of giving an option its value must lead to the same
  // report.
  static const struct {
    std::vector<std::string> words;
    year_month_day from;
    year_month_day to;
  } kCases[] = {
      {{"day", "2026-03-02"}, Day(2), Day(2)},
      {{"day", "03-02-2026"}, Day(2), Day(2)},
      {{"day", "2026-03-04"}, Day(4), Day(4)},
      {{"day", "--from", "2026-03-02", "--to=2026-03-05"}, Day(2), Day(5)},
  };
  for (const auto& c : kCases) {
    const CommandResult result = RunWords(c.words, shop_.path());
    EXPECT_EQ(result.status, 0) << c.words[1];
    EXPECT_EQ(result.out, DayReportText(Read(c.from, c.to))) << c.words[1];
    EXPECT_EQ(result.err, "") << c.words[1];
  }
  EXPECT_EQ(FolderSnapshot(shop_.path()), before);

  SalesRecord undated = DayShopSale(2);
  // Blanks are no real day, so the sale might belong to any day and has to be mentioned for this
  // one.
  undated.SaleDate = "          ";
  std::string sales = ReadBytes(shop_.path() / "SALES.REC");
  sales.replace(kSalesRecordLength, kSalesRecordLength, EncodeSale(undated));
  WriteBytes(shop_.path() / "SALES.REC", sales);
  const CommandResult noted = RunWords({"day", "2026-03-02"}, shop_.path());
  // The report still goes to standard output in full; the status and the warning on standard error
  // tell a script that a sale is missing from it.
  EXPECT_EQ(noted.status, 1) << "a sale left out";
  EXPECT_EQ(noted.err, "tillbok day: sale 2: its date is no real day, left out\n");
  EXPECT_EQ(noted.out, DayReportText(Read(Day(2))));
}

TEST_F(DayWordTest, SalesLeftOutAreToldInTheReportOnScreenAndOnPaper) {
  // Sale 8, the only one of 2026-03-06, too large to add; sale 2, of
  // another day, not a number; sale 4 blank, so the register's browsing
  // ends before 5 to 8.
  std::string sales = ReadBytes(shop_.path() / "SALES.REC");
  // Overwrites one record in place, so `bytes` must be exactly one record long to keep the others
  // on their numbers.
  const auto put = [&](int number, std::string bytes) {
    sales.replace(std::size_t(number - 1) * kSalesRecordLength, kSalesRecordLength, bytes);
  };
  SalesRecord large = DayShopSale(8);
  large.GrandTotal = kLargestAddedAmount;
  put(8, EncodeSale(large));
  SalesRecord damaged = DayShopSale(2);
  damaged.SubTotal = std::numeric_limits<double>::quiet_NaN();
  put(2, EncodeSale(damaged));
  put(4, std::string(kSalesRecordLength, '\0'));
  WriteBytes(shop_.path() / "SALES.REC", sales);

  // Nothing is said of sale 2, whose date is another day, but the blank record is told on any day
  // since it stops the browsing for all. Under the heading the reason stands without the ", left
  // out" that it has on standard error.
  const std::vector<std::string> day_told = {
      "Day report 2026-03-06",
      "No sales added up on this day",
      "",
      "Left out of the figures: 1 sale",
      "sale 8: GrandTotal is too large to add",
      "SALES.REC: sale 4 is blank; browsing stops there",
      "",
  };
  const CommandResult day = RunWords({"day", "2026-03-06"}, shop_.path());
  EXPECT_EQ(day.status, 1);
  // Left-out sales come before the notes, so sale 8 is named ahead of the blank sale 4.
  EXPECT_EQ(day.err,
            "tillbok day: sale 8: GrandTotal is too large to add, left out\n"
            "tillbok day: SALES.REC: sale 4 is blank; browsing stops there\n");
  const std::vector<std::string> day_lines = Lines(day.out);
  ASSERT_GE(day_lines.size(), day_told.size());
  EXPECT_EQ(std::vector(day_lines.begin(), day_lines.begin() + day_told.size()), day_told);

  const CommandResult range =
      RunWords({"day", "--from", "2026-03-05", "--to", "2026-03-06"}, shop_.path());
  EXPECT_EQ(range.status, 1);
  // The day whose only sale was left out must not read "no sales", which would be untrue.
  const std::vector<std::string> range_told = {
      "Day report 2026-03-05 to 2026-03-06",
      "Date        Sales  First  Last           Total            Cash            Card",
      "2026-03-05      2      6     7           13.23           13.23            0.00",
      "2026-03-06 1 sale left out",
      "",
      "Sum of the 2 days",
  };
  const std::vector<std::string> range_lines = Lines(range.out);
  ASSERT_GE(range_lines.size(), range_told.size());
  EXPECT_EQ(std::vector(range_lines.begin(), range_lines.begin() + range_told.size()), range_told);
  EXPECT_NE(std::find(range_lines.begin(), range_lines.end(), "Left out of the figures: 1 sale"),
            range_lines.end());

  // On paper as on screen, on the line printer and laid out for a narrow one.
  const fs::path printer = shop_.path() / "LPT1";
  EXPECT_EQ(RunWords({"day", "2026-03-06", "--print"}, shop_.path()).status, 1);
  std::string line_told;
  for (const std::string& line : day_told) line_told += line + "\r\n";
  EXPECT_TRUE(ReadBytes(printer).starts_with(line_told)) << ReadBytes(printer);
  // Printing adds to the end of this file, so it is removed to leave only the narrow print in it.
  fs::remove(printer);
  ASSERT_EQ(RunWords({"printer", "escpos", "32"}, shop_.path()).status, 0);
  EXPECT_EQ(RunWords({"day", "2026-03-06", "--print"}, shop_.path()).status, 1);
  const std::string narrow = ReadBytes(printer);
  // At 32 columns the long texts break between words: "sale 8: GrandTotal is too large" takes 31,
  // so "to add" moves to the next line.
  for (const char* line : {"No sales added up on this day", "Left out of the figures: 1 sale",
                           "sale 8: GrandTotal is too large", "to add",
                           "SALES.REC: sale 4 is blank;", "browsing stops there"}) {
    EXPECT_NE(narrow.find(EscPosLine(line)), std::string::npos) << line;
  }
}

TEST_F(DayWordTest, PrintGoesToTheShopsPrinterInItsSetting) {
  const fs::path printer = shop_.path() / "LPT1";
  // Read before printing, so both prints are compared with one and the same report.
  const DayReport report = Read(Day(2), Day(5));
  const std::vector<std::string> words = {"day",        "--print", "--from",
                                          "2026-03-02", "--to",    "2026-03-05"};
  const CommandResult line = RunWords(words, shop_.path());
  EXPECT_EQ(line.status, 0) << line.err;
  EXPECT_EQ(line.out, "printed on LPT1 (line)\n");
  EXPECT_EQ(ReadBytes(printer), DayReportPrint(report, {}));

  ASSERT_EQ(RunWords({"printer", "escpos", "32", "--drawer"}, shop_.path()).status, 0);
  const CommandResult receipt = RunWords(words, shop_.path());
  EXPECT_EQ(receipt.status, 0) << receipt.err;
  EXPECT_EQ(receipt.out, "printed on LPT1 (escpos 32 --drawer)\n");
  // The second print follows the first in the file. The drawer is set for the shop, and the bytes
  // must still be those of DayReportPrint, without a pulse.
  EXPECT_EQ(ReadBytes(printer),
            DayReportPrint(report, {}) + DayReportPrint(report, {PrinterKind::kEscPos, 32, true}));
}

TEST_F(DayWordTest, APrinterFaultWithNoOneAtATerminalEndsWithStatusOne) {
  // /dev/full can be opened but refuses every write for lack of space, so the fault comes in
  // sending and not in opening.
  fs::create_symlink("/dev/full", shop_.path() / "LPT1");
  const NoTerminalInput no_terminal;
  const CommandResult result = RunWords({"day", "--print", "2026-03-02"}, shop_.path());
  EXPECT_EQ(result.status, 1);
  // Nothing may claim on standard output that the report was printed.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Unwrapped(result.err), "tillbok day: " + (shop_.path() / "LPT1").string() +
                                       " -> /dev/full: No space left on device; nothing printed\n");
}

TEST_F(DayWordTest, APrinterFaultAtATerminalWaitsForEnterAndSendsTheRest) {
  // The printer unplugged: its link leads nowhere until it is back.
  const fs::path device = shop_.path() / "lp0";
  fs::create_symlink(device, shop_.path() / "LPT1");
  // Pressing Enter comes with the device file appearing, so the second try succeeds. `device` is
  // declared earlier and outlives this object, which refers to it.
  const TerminalInput terminal([&] { WriteBytes(device, ""); });
  const CommandResult result = RunWords({"day", "--print", "2026-03-02"}, shop_.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "printed on LPT1 (line)\n");
  EXPECT_EQ(Unwrapped(result.err),
            "tillbok day: " + (shop_.path() / "LPT1").string() + " -> " + device.string() +
                ": No such file or directory; press Enter to send the rest again\n");
  // One fault, one question: the program neither asks again after it succeeds nor tries again
  // without an answer.
  EXPECT_EQ(terminal.lines_read(), 1);
  // Nothing went out before the fault, so the rest is the whole report, once.
  EXPECT_EQ(ReadBytes(device), DayReportPrint(Read(Day(2)), {}));
}

TEST(ReceiptCentsTest, RoundsAsTheReceiptsPictureDoes) {
  // Halves go away from zero by the decimal value as written: 1.005 is stored slightly below that
  // and must still give 101, and -0.005 gives -1. Simple rounding of the product with 100 would
  // make 100 of 1.005.
  static const struct {
    double amount;
    Cents cents;
  } kCases[] = {
      {0, 0},
      {1.005, 101},
      {2.675, 268},
      {10.005, 1001},
      {0.125, 13},
      {0.0049, 0},
      {-0.005, -1},
      {-0.004, 0},
      {1234567.895, 123456790},
      {99999999999.99, 9999999999999},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReceiptCents(c.amount), c.cents) << c.amount;
    // The receipt's own picture, where the amount fits it.
    if (std::fabs(c.amount) < 1e7) {
      EXPECT_EQ(PrintedCents(FormatUsing("$#,###,###.##", c.amount)), c.cents) << c.amount;
    }
  }
}

class SendToPrinterTest : public testing::Test {
 protected:
  TempDir temp_;
  // Built from temp_, so it has to be declared after it.
  const fs::path port_path_ = temp_.path() / "LPT1";
  // 304 bytes in two lines of different letters, so a part sent twice or left out shows in the
  // comparison.
  const std::string bytes_ = std::string(150, 'a') + "\r\n" + std::string(150, 'b') + "\r\n";
};

TEST_F(SendToPrinterTest, AfterAFaultTheRestIsSentOnceTheAnswerSaysSo) {
  // A printer unplugged: the link to its device leads nowhere until it is back.
  const fs::path device = temp_.path() / "device";
  fs::create_symlink(device, port_path_);
  PrinterPort port(port_path_);
  std::vector<std::string> faults;
  // The answer mends the printer and then says yes, in that order, since sending goes on as soon
  // as it returns. The link that leads nowhere counts as a fault; the port does not create the
  // device through it.
  SendToPrinter(port, bytes_, [&](const std::string& fault) {
    faults.push_back(fault);
    WriteBytes(device, "");
    return true;
  });
  EXPECT_EQ(faults, std::vector<std::string>{port_path_.string() + " -> " + device.string() +
                                             ": No such file or directory"});
  EXPECT_EQ(ReadBytes(device), bytes_);
}

TEST_F(SendToPrinterTest, WhatThePrinterTookIsNotSentAgain) {
  // The limit holds for a whole process, so it is set in a child and the other tests keep theirs.
  const std::string result = InChild([&] {
    // The file-size limit lets the printer take the first 100 bytes only.
    const rlimit limit{100, RLIM_INFINITY};
    // Only the soft limit is lowered. The hard one stays unlimited, so that the answer below can
    // raise it again without special rights.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<no limit>");
    PrinterPort port(port_path_);
    std::string faults;
    SendToPrinter(port, bytes_, [&](const std::string& fault) {
      faults += fault + "\n";
      const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
      // Sending goes on only if the limit was really lifted; otherwise the same fault would come
      // back.
      return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    });
    return faults;
  });
  EXPECT_EQ(result, port_path_.string() + ": File too large\n");
  // The first 100 bytes and the 204 sent after the answer must join without a gap or a repeat.
  EXPECT_EQ(ReadBytes(port_path_), bytes_);
}

TEST_F(SendToPrinterTest, NoAnswerEndsWithTheFault) {
  fs::create_symlink("/dev/full", port_path_);
  PrinterPort port(port_path_);
  try {
    // Answering no must end in a ToolError; returning normally would let the caller report a print
    // that never happened.
    SendToPrinter(port, bytes_, [](const std::string&) { return false; });
    ADD_FAILURE() << "no fault";
  } catch (const ToolError& failure) {
    // "nothing printed" is right here because /dev/full took no byte at all.
    EXPECT_EQ(std::string(failure.what()),
              port_path_.string() + " -> /dev/full: No space left on device; nothing printed");
  }
}

}  // namespace
}  // namespace tillbok
