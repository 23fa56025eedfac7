// Every reader of a stored sale against the stored sale's rules, over the
// odd records that once made them disagree.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "owner/day_report.h"
#include "owner/sales_csv.h"
#include "owner/shop_check.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "records/sale_print.h"
#include "records/stored_sale.h"
#include "store/file_access.h"
#include "sync/sale_row.h"
#include "tests/owner_csv_reader.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

using std::chrono::year;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A plain substring search, so callers pass fragments of a line. An empty `text` matches as soon
// as there is one line and then proves nothing.
bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != line.npos; });
}

// The expected answers are not spelled out per case: ReadStoredSale's result on the same bytes is
// the yardstick, and each reader is compared with it. A changed rule therefore moves what is
// expected of every reader at once.
TEST(StoredSaleReadersTest, EveryReaderTakesThePaymentAndTheDayFromTheRules) {
  static const struct {
    const char* what;
    // A plain function pointer, which the lambdas below convert to only because they capture
    // nothing.
    void (*change)(SalesRecord& sale);
  } kCases[] = {
      {"cash", [](SalesRecord& sale) { sale.CashFlag = "YES", sale.CardFlag = "NO "; }},
      {"card", [](SalesRecord& sale) { sale.CashFlag = "NO ", sale.CardFlag = "YES"; }},
      {"YES to both", [](SalesRecord& sale) { sale.CashFlag = sale.CardFlag = "YES"; }},
      {"YES to neither", [](SalesRecord& sale) { sale.CashFlag = sale.CardFlag = "NO "; }},
      {"lower-case yes to both", [](SalesRecord& sale) { sale.CashFlag = sale.CardFlag = "yes"; }},
      {"year 0", [](SalesRecord& sale) { sale.SaleDate = "03-02-0000"; }},
      {"no real day", [](SalesRecord& sale) { sale.SaleDate = "02-29-2026"; }},
      {"a NaN total", [](SalesRecord& sale) { sale.GrandTotal = kNan; }},
      {"an infinite subtotal", [](SalesRecord& sale) { sale.SubTotal = kInfinity; }},
      {"a tax of minus infinity", [](SalesRecord& sale) { sale.SalesTax = -kInfinity; }},
      {"a total too large to add", [](SalesRecord& sale) { sale.GrandTotal = 1e12; }},
      {"a NaN item price counts", [](SalesRecord& sale) { sale.ItemPrice[3] = kNan; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A card sale of 2026-03-02 (DayShopSale(2)), then the case's oddity.
    SalesRecord sale = DayShopSale(2);
    c.change(sale);
    // The readers are given these encoded bytes, not `sale`, so each oddity reaches them in its
    // stored form.
    const std::string record = EncodeSale(sale);
    const StoredSale rule = ReadStoredSale(record);
    // Both stay false when the rules name neither payment. That third outcome is an empty field in
    // the export but, further down, falls to card in the day report.
    const bool cash = rule.payment == Payment::kCash;
    const bool card = rule.payment == Payment::kCard;

    // The receipt printer's drawer.
    EXPECT_EQ(IsCashSale(DecodeSale(record)), cash);

    // The export.
    std::string csv;
    SalesCsv export_csv({}, [&](std::string_view piece) { csv += piece; });
    export_csv.Add(1, record);
    export_csv.Finish();
    const auto rows = ReadCsv(csv);
    // One added sale makes two rows, and the sale's own is the second. The ASSERT keeps `rows[1]`
    // from being read when it is not there.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][8], cash ? "cash" : card ? "card" : "");

    // The sync's row, whose cash, card and day the views count by.
    const SaleRow row = DecodeSaleRow(1, record, {});
    EXPECT_EQ(row.cash, cash);
    EXPECT_EQ(row.card, card);
    // Two missing days compare equal, so a date the rules refuse must leave the row without one
    // too.
    EXPECT_EQ(row.sale_date, rule.date.day);
    // The views' condition written out: a day and the three amounts. Item prices take no part, so
    // a NaN in `ItemPrice[3]` cannot change it.
    const bool counted_by_the_views = row.sale_date && row.cents[kSubTotalAmount] &&
                                      row.cents[kSalesTaxAmount] && row.cents[kGrandTotalAmount];
    EXPECT_EQ(counted_by_the_views, rule.counted());

    // A new folder for each case, holding that one sale and no other record file.
    TempDir shop;
    WriteBytes(shop.path() / kSalesFile.name, record);
    const FileHandle folder = OpenFolder(shop.path(), true);

    // The day report, on the day and on year 0's.
    for (const auto day : {year(2026) / 3 / 2, year(0) / 3 / 2}) {
      // First and last day are the same, so each report covers a single day. Year 0 is asked for
      // because "03-02-0000" differs from the usual sale date in its year alone.
      const DayReport report = ReadDayReport(folder.get(), day, day);
      // False on both passes for a sale without a day, since an empty optional equals no date.
      const bool on_the_day = rule.date.day == day;
      EXPECT_EQ(report.sum.sales, rule.counted() && on_the_day ? 1 : 0);
      if (report.sum.sales == 1) {
        EXPECT_EQ(report.sum.cash != 0, cash);
        // Compared with `!cash` rather than `card`: a counted sale that answers YES to both or to
        // neither still has to land in one of the two sums.
        EXPECT_EQ(report.sum.card != 0, !cash);
      }
      const bool told = !report.left_out.empty() && report.left_out[0].why == rule.left_out;
      // A sale the rules leave out is told by its own day's report only, but one without a day
      // belongs to no report and so must be told by each. With 02-29-2026 both passes expect the
      // reason; with a left-out sale of 2026-03-02 only the first does.
      EXPECT_EQ(told, !rule.counted() && (on_the_day || !rule.date.day));
    }

    // Check: the payment's doubt as a finding, a sale of no day as a note.
    const ShopReview review = ReviewShop(folder.get());
    // Cut to three characters, the length of "YES" and of the padded "NO ".
    const std::string doubt = PaymentDoubt(sale.CashFlag.substr(0, 3), sale.CardFlag.substr(0, 3));
    // An equality, so it also fails when check raises a doubt over a sale whose answers are clear.
    EXPECT_EQ(HasLineWith(review.findings, "sale 1 answers YES to "), !doubt.empty());
    if (!doubt.empty()) {
      EXPECT_TRUE(HasLineWith(review.findings, doubt));
    }
    EXPECT_EQ(HasLineWith(review.notes, "so no day's report counts it"), !rule.date.day);
    if (!rule.date.day) {
      EXPECT_TRUE(HasLineWith(review.notes, std::string(rule.date.why_none)));
    }
  }
}

TEST(StoredSaleReadersTest, CheckAndTheDayReportReadTheSaleCountAsTheRegisterDoes) {
  static const struct {
    // The limits are those of a signed 16-bit integer, -32768 to 32767: 40000 and -32769 fall
    // outside and overflow, while 32767.4 still reads as 32767.
    float stored;
    // Null where check must stay silent: 1.4 reads as 1, which agrees with the one sale stored.
    const char* check;      // check's finding on a shop of one sale
    const char* day_count;  // the day report's line
  } kCases[] = {
      {40000, "the sale count does not decode", "not a count (Overflow)"},
      {-32769, "the sale count does not decode", "not a count (Overflow)"},
      {32767.4f, "the sale count is 32767", "32767"},
      {1.4f, nullptr, "1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    TempDir shop;
    WriteBytes(shop.path() / kSalesFile.name, EncodeSale(DayShopSale(1)));
    const SalesRecord sale = DayShopSale(1);
    // The other totals come from the very sale stored, which leaves the count as the only figure
    // at odds with it.
    WriteBytes(shop.path() / kDayTotalsFile.name,
               DayTotalsRecord(sale.GrandTotal, c.stored, sale.SalesTax));
    const FileHandle folder = OpenFolder(shop.path(), true);
    const DayReport report = ReadDayReport(folder.get(), year(2026) / 3 / 2, year(2026) / 3 / 2);
    const std::vector<std::string> lines = DayReportLines(report, 80);
    EXPECT_TRUE(HasLineWith(lines, c.day_count));
    const std::vector<std::string> findings = ReviewShop(folder.get()).findings;
    if (c.check) {
      EXPECT_TRUE(HasLineWith(findings, c.check));
    } else {
      // Both findings above contain "sale count", so this one fragment rules out either.
      EXPECT_FALSE(HasLineWith(findings, "sale count"));
    }
  }
}

}  // namespace
}  // namespace tillbok
