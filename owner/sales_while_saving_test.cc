// The owner's words read SALES.REC while a register saves: export, day and
// check (and repair, which reviews the shop as check does) never see a
// sale half written.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "owner/day_report.h"
#include "owner/sales_csv.h"
#include "owner/shop_check.h"
#include "program/sales_record.h"
#include "store/file_access.h"
#include "tests/owner_shop_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/sales_rewriter.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

using std::chrono::year_month_day;

// Changes of the rewritten sales each test sees: without the lock some
// dozens of its reads would meet a write half way.
constexpr int kChangesSeen = 1000;

// Two sales that differ at both ends of the record, before and after each
// rewritten sale's page boundary, so a record half one and half the other
// is neither: in the customer's name and the GrandTotal.
SalesRecord SaleA() { return SampleSale(); }  // 12-23-2026, 16.00
SalesRecord SaleB() {
  SalesRecord sale = SampleSale();
  sale.CustomerName = "ANNA LINDQVIST";
  sale.SaleDate = "12-24-2026";
  sale.ItemPrice[6] = 7.5;
  sale.SubTotal = 20.25;
  sale.GrandTotal = 21.5;
  return sale;
}

std::vector<std::string> ExportLines(const TempDir& shop) {
  const FileHandle folder = OpenFolder(shop.path(), true);
  std::string csv;
  ExportSales(folder.get(), {}, [&](std::string_view text) { csv += text; });
  return Lines(csv);
}

TEST(SalesWhileSavingTest, TheExportHasOnlyWholeSales) {
  TempDir shop;
  const std::string a = EncodeSale(SaleA());
  const std::string b = EncodeSale(SaleB());
  // Each row as the export writes it of a file of A's and of B's.
  std::set<std::string> rows;
  for (const std::string* sale : {&a, &b}) {
    std::string file;
    for (int number = 1; number <= 20; ++number) file += *sale;
    WriteBytes(shop.path() / kSalesFile.name, file);
    for (const std::string& line : ExportLines(shop)) rows.insert(line);
  }
  int wrong = 0;
  const int reads = ReadWhileRewriting(shop.path(), a, b, kChangesSeen, [&] {
    const std::vector<std::string> lines = ExportLines(shop);
    if (lines.size() != 21) ++wrong;
    for (const std::string& line : lines) wrong += rows.contains(line) ? 0 : 1;
    return lines.size() > 7 ? lines[7] : std::string();
  });
  ASSERT_GT(reads, 0) << "the writer ended early";
  EXPECT_EQ(wrong, 0) << "rows of no stored sale, in " << reads << " exports";
}

TEST(SalesWhileSavingTest, TheDayReportAddsOnlyWholeSales) {
  TempDir shop;
  const auto from =
      year_month_day(std::chrono::year(2026), std::chrono::month(12), std::chrono::day(23));
  const auto to =
      year_month_day(std::chrono::year(2026), std::chrono::month(12), std::chrono::day(24));
  int wrong = 0;
  const int reads =
      ReadWhileRewriting(shop.path(), EncodeSale(SaleA()), EncodeSale(SaleB()), kChangesSeen, [&] {
        const FileHandle folder = OpenFolder(shop.path(), true);
        const DayReport report = ReadDayReport(folder.get(), from, to);
        const DayFigures a = report.days.contains(std::chrono::sys_days(from))
                                 ? report.days.at(std::chrono::sys_days(from))
                                 : DayFigures{};
        const DayFigures b = report.days.contains(std::chrono::sys_days(to))
                                 ? report.days.at(std::chrono::sys_days(to))
                                 : DayFigures{};
        // A date of one sale with the amounts of the other shows in a
        // day's total.
        if (a.total != a.sales * 1600 || b.total != b.sales * 2150 || a.sales + b.sales != 20 ||
            !report.left_out.empty()) {
          ++wrong;
        }
        return std::to_string(b.sales);
      });
  ASSERT_GT(reads, 0) << "the writer ended early";
  EXPECT_EQ(wrong, 0) << "days adding up part of a sale, in " << reads << " reports";
}

TEST(SalesWhileSavingTest, CheckReviewsOnlyWholeSales) {
  TempDir shop;
  // The same amounts, so the totals check finds stay the same; a control
  // code near each end of the record, which check names by its field. A
  // record half one and half the other holds two, or none.
  SalesRecord a = SampleSale();
  a.CustomerName = "JONATHAN\aPUBLIC";
  SalesRecord b = SampleSale();
  b.ItemText[6] = "GASKET\a";
  std::set<std::string> findings;
  for (const SalesRecord* sale : {&a, &b}) {
    std::string file;
    for (int number = 1; number <= 20; ++number) file += EncodeSale(*sale);
    WriteBytes(shop.path() / kSalesFile.name, file);
    const FileHandle folder = OpenFolder(shop.path(), true);
    for (const std::string& finding : ReviewShop(folder.get()).findings) findings.insert(finding);
  }
  int wrong = 0;
  const int reads =
      ReadWhileRewriting(shop.path(), EncodeSale(a), EncodeSale(b), kChangesSeen, [&] {
        const FileHandle folder = OpenFolder(shop.path(), true);
        const ShopReview review = ReviewShop(folder.get());
        int control_codes = 0;
        std::string seen;
        for (const std::string& finding : review.findings) {
          if (!findings.contains(finding)) ++wrong;
          if (finding.find("holds control codes") != std::string::npos) ++control_codes;
          seen += finding;
        }
        if (control_codes != 20) ++wrong;
        return seen;
      });
  ASSERT_GT(reads, 0) << "the writer ended early";
  EXPECT_EQ(wrong, 0) << "findings of a sale half written, in " << reads << " checks";
}

}  // namespace
}  // namespace tillbok
