// The head office's sync against a real PostgreSQL server that each test
// starts for itself.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "owner/day_report.h"
#include "platform/folder_lock.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "records/sale_date.h"
#include "store/file_access.h"
#include "store/hex_text.h"
#include "store/restore_marker.h"
#include "store/till_identity.h"
#include "sync/folder_identity.h"
#include "sync/pg_connection.h"
#include "sync/sale_copy.h"
#include "sync/sale_row.h"
#include "sync/schema.h"
#include "sync/sync_command.h"
#include "sync/till_sync.h"
#include "tests/owner_shop_fixture.h"
#include "tests/postgres_server.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/sync_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Rows = PostgresServer::Rows;

CommandResult Sync(const std::vector<std::string>& words, const fs::path& shop) {
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSync(arguments, out, err, shop);
  return {status, out.str(), err.str()};
}

class HeadOffice : public ::testing::Test {
 protected:
  HeadOffice() : database_(server_.NewDatabase("head_office")) { fs::create_directory(shop_); }

  Rows Query(const std::string& sql) const { return server_.Query(database_, sql); }
  // The first field of the first row; empty for none or NULL.
  std::string Count(const std::string& sql) const {
    const Rows rows = Query(sql);
    return rows.empty() ? "" : rows[0].at(0).value_or("");
  }
  // The till's rows as the columns name them, by sale number.
  std::map<int, std::vector<std::optional<std::string>>> SalesOf(const fs::path& shop,
                                                                 const std::string& columns) {
    std::map<int, std::vector<std::optional<std::string>>> rows;
    for (auto& row :
         Query("SELECT sale_number, " + columns + " FROM tillbok.sales WHERE till_id = '" +
               IdentityIn(shop).id + "' ORDER BY sale_number")) {
      const int number = std::stoi(row.at(0).value());
      row.erase(row.begin());
      rows.emplace(number, std::move(row));
    }
    return rows;
  }

  void ExpectViewsShowTheDayReport(const fs::path& shop, const std::string& till, int tills);

  PostgresServer server_;
  std::string database_;
  TempDir folders_;
  fs::path shop_ = folders_.path() / "till";
};

// The row's fields as the database gives them back, against the row decoded
// from the folder's record.
void ExpectRowIs(const std::vector<std::optional<std::string>>& got, const SaleRow& want) {
  const auto text = [&](int i) { return got.at(static_cast<std::size_t>(i)).value_or("<NULL>"); };
  EXPECT_EQ(text(0), want.customer_name);
  EXPECT_EQ(text(1), want.address);
  EXPECT_EQ(text(2), want.city);
  EXPECT_EQ(text(3), want.state);
  EXPECT_EQ(text(4), want.zip);
  EXPECT_EQ(text(5), want.phone);
  EXPECT_EQ(got.at(6), want.sale_date ? std::optional(IsoDateText(*want.sale_date)) : std::nullopt);
  EXPECT_EQ(text(7), want.sale_date_text);
  EXPECT_EQ(text(8), want.cash ? "t" : "f");
  EXPECT_EQ(text(9), want.card ? "t" : "f");
  EXPECT_EQ(text(10), want.card_type);
  EXPECT_EQ(text(11), want.card_type_folded);
  EXPECT_EQ(text(12), want.card_number_masked);
  for (int line = 0; line < kItemLines; ++line) {
    EXPECT_EQ(text(13 + 3 * line), want.item_text[static_cast<std::size_t>(line)]);
  }
  for (int amount = 0; amount < kSaleAmounts; ++amount) {
    const int column = amount < kItemLines ? 14 + 3 * amount : 34 + 2 * (amount - kItemLines);
    const double stored = want.amounts[static_cast<std::size_t>(amount)];
    const double sent = std::stod(text(column));
    EXPECT_TRUE(sent == stored || (std::isnan(sent) && std::isnan(stored)))
        << "amount " << amount << ": " << text(column);
    const auto cents = want.cents[static_cast<std::size_t>(amount)];
    EXPECT_EQ(got.at(static_cast<std::size_t>(column + 1)),
              cents ? std::optional(std::to_string(*cents)) : std::nullopt)
        << "amount " << amount;
  }
  EXPECT_EQ(text(40), want.tax_exempt ? "t" : "f");
  EXPECT_EQ(text(41), HexText(want.digest));
}

constexpr std::string_view kRowColumns =
    "customer_name, address, city, state, zip, phone, sale_date, sale_date_text, cash, card, "
    "card_type, card_type_folded, card_number_masked, "
    "item1_text, item1_price, item1_cents, item2_text, item2_price, item2_cents, "
    "item3_text, item3_price, item3_cents, item4_text, item4_price, item4_cents, "
    "item5_text, item5_price, item5_cents, item6_text, item6_price, item6_cents, "
    "item7_text, item7_price, item7_cents, subtotal, subtotal_cents, sales_tax, "
    "sales_tax_cents, grand_total, grand_total_cents, tax_exempt, encode(digest, 'hex')";

TEST_F(HeadOffice, SendsEverySaleAsStoredOnceAndNothingAgain) {
  WriteDayShop(shop_);
  // A sale whose date is no day and whose price is no number, a free record
  // between the sales, and a torn one at the end.
  SalesRecord odd = StoredSale("Odd", 1, "02-30-2026");
  odd.ItemPrice[1] = std::nan("");
  odd.CardExpiry = "12/31";
  odd.DriversLicence = "LICENCE-SECRET";
  const std::string sales = ReadBytes(shop_ / kSalesFile.name) + EncodeSale(odd) +
                            std::string(kSalesRecordLength, '\0') + EncodeSale(odd).substr(0, 100);
  WriteBytes(shop_ / kSalesFile.name, sales);

  const CommandResult first =
      Sync({server_.ConnectionString("head_office"), "--till", "Front"}, shop_);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "tillbok sync: till \"Front\": 9 new, 0 changed, 0 unchanged, 0 marked missing\n");
  EXPECT_EQ(first.err,
            "tillbok sync: SALES.REC ends in a torn record after sale 10 (100 of its 647 bytes), "
            "not sent\n");

  const TillIdentity till = IdentityIn(shop_);
  EXPECT_EQ(till.name, "Front");
  const auto rows = SalesOf(shop_, std::string(kRowColumns));
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& [number, row] : rows) {
    SCOPED_TRACE("sale " + std::to_string(number));
    const std::string_view record = std::string_view(sales).substr(
        static_cast<std::size_t>(number - 1) * kSalesRecordLength, kSalesRecordLength);
    ExpectRowIs(row, DecodeSaleRow(number, record, DigestOf(till.key, record)));
  }
  // Neither the expiry nor the licence nor a whole card number is there.
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales s WHERE s::text LIKE '%LICENCE-SECRET%' "
                  "OR s::text LIKE '%12/31%'"),
            "0");
  EXPECT_EQ(Count("SELECT name FROM tillbok.tills WHERE till_id = '" + till.id + "'"), "Front");

  const std::string sent_at = Count("SELECT max(last_sent) FROM tillbok.sales");
  const CommandResult second = Sync({server_.ConnectionString("head_office")}, shop_);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 9 unchanged, 0 marked missing\n");
  EXPECT_EQ(Count("SELECT max(last_sent) FROM tillbok.sales"), sent_at);
}

TEST_F(HeadOffice, AnAlteredSaleIsUpdatedAndOneNoLongerStoredIsMarked) {
  WriteDayShop(shop_);
  const std::string connection = server_.ConnectionString("head_office");
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  const std::string first_sent =
      Count("SELECT first_sent FROM tillbok.sales WHERE sale_number = 2");

  SalesRecord altered = DayShopSale(2);
  altered.CustomerName = "Altered";
  altered.GrandTotal = 99.995;
  StoreSale(shop_, 2, altered);
  // An older backup put back: it ends before sale 8.
  const std::string whole = ReadBytes(shop_ / kSalesFile.name);
  WriteBytes(shop_ / kSalesFile.name, whole.substr(0, 7 * kSalesRecordLength));

  const CommandResult after = Sync({connection}, shop_);
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out,
            "tillbok sync: till \"Front\": 0 new, 1 changed, 6 unchanged, 1 marked missing\n");
  const auto rows = SalesOf(shop_,
                            "customer_name, grand_total_cents, first_sent, "
                            "last_sent > first_sent, missing_since IS NOT NULL");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.at(2)[0], "Altered");
  EXPECT_EQ(rows.at(2)[1], "10000");
  EXPECT_EQ(rows.at(2)[2], first_sent);
  EXPECT_EQ(rows.at(2)[3], "t");
  EXPECT_EQ(rows.at(8)[4], "t");
  EXPECT_EQ(rows.at(7)[4], "f");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.counted_sales"), "7");

  // What sale 2 held before is kept.
  EXPECT_EQ(Query("SELECT customer_name FROM tillbok.replaced_sales"),
            (Rows{{DecodeSaleRow(2, EncodeSale(DayShopSale(2)), RecordDigest{}).customer_name}}));

  // Back again, it is no longer missing.
  WriteBytes(shop_ / kSalesFile.name,
             ReadBytes(shop_ / kSalesFile.name) + whole.substr(7 * kSalesRecordLength));
  const CommandResult back = Sync({connection}, shop_);
  EXPECT_EQ(back.out,
            "tillbok sync: till \"Front\": 0 new, 1 changed, 7 unchanged, 0 marked missing\n");
  EXPECT_EQ(SalesOf(shop_, "missing_since IS NULL").at(8)[0], "t");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.replaced_sales"), "1");

  // Lost again, and a new sale saved under its number: the old one is kept.
  WriteBytes(shop_ / kSalesFile.name, whole.substr(0, 7 * kSalesRecordLength));
  ASSERT_EQ(Sync({connection}, shop_).status, 0);
  StoreSale(shop_, 8, StoredSale("New eighth", 3));
  ASSERT_EQ(Sync({connection}, shop_).status, 0);
  EXPECT_EQ(SalesOf(shop_, "customer_name, missing_since IS NULL").at(8),
            (std::vector<std::optional<std::string>>{"New eighth", "t"}));
  EXPECT_EQ(
      Query("SELECT customer_name, missing_since IS NOT NULL FROM tillbok.replaced_sales "
            "WHERE sale_number = 8"),
      (Rows{{DecodeSaleRow(8, EncodeSale(DayShopSale(8)), RecordDigest{}).customer_name, "t"}}));
}

// Two tills of the same sale numbers: a sale one loses is marked for that
// till alone, at the sync that finds it gone, and not again after.
TEST_F(HeadOffice, ALostSaleIsMarkedOnceForItsOwnTill) {
  const std::string connection = server_.ConnectionString("head_office");
  const fs::path back = folders_.path() / "back";
  fs::create_directory(back);
  WriteDayShop(shop_);
  WriteDayShop(back);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  ASSERT_EQ(Sync({connection, "--till", "Back"}, back).status, 0);
  const auto last_sync = [&](const fs::path& till) {
    return Count("SELECT last_sync FROM tillbok.tills WHERE till_id = '" + IdentityIn(till).id +
                 "'");
  };
  const std::string front_synced = last_sync(shop_);
  EXPECT_NE(front_synced, "");
  EXPECT_NE(last_sync(back), "");

  WriteBytes(shop_ / kSalesFile.name,
             ReadBytes(shop_ / kSalesFile.name).substr(0, 7 * kSalesRecordLength));
  EXPECT_EQ(Sync({connection}, shop_).out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 7 unchanged, 1 marked missing\n");
  const std::string marked = SalesOf(shop_, "missing_since").at(8)[0].value_or("");
  EXPECT_NE(marked, "");
  EXPECT_EQ(SalesOf(back, "missing_since").at(8)[0], std::nullopt);
  EXPECT_EQ(Sync({connection}, shop_).out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 7 unchanged, 0 marked missing\n");
  EXPECT_EQ(SalesOf(shop_, "missing_since").at(8)[0], marked);
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.counted_sales"), "15");
  EXPECT_GT(last_sync(shop_), front_synced);
}

// Two syncs of one till that both find every sale unsent: the second waits
// for the first and finds them sent, with no key given twice.
TEST_F(HeadOffice, TwoSyncsOfOneTillTakeTurns) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteBytes(shop_ / kSalesFile.name, ManySales(2000));
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  const std::string till = IdentityIn(shop_).id;
  Query("DELETE FROM tillbok.sales WHERE till_id = '" + till + "'");
  // Both start while another session holds the till's row, and are let go
  // together once both wait.
  PgConnection holder(connection);
  holder.ExecuteScript("BEGIN; SELECT 1 FROM tillbok.tills WHERE till_id = '" + till +
                       "' FOR UPDATE");
  SyncProcess first(TILLBOK_SYNC_BINARY, {connection}, shop_, shop_.string() + "-1");
  SyncProcess second(TILLBOK_SYNC_BINARY, {connection}, shop_, shop_.string() + "-2");
  ASSERT_TRUE(Eventually([&] {
    return Count(
               "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
               "'tillbok-sync' AND wait_event_type = 'Lock'") == "2";
  }));
  holder.ExecuteScript("COMMIT");
  EXPECT_EQ(first.Wait(), 0) << first.err();
  EXPECT_EQ(second.Wait(), 0) << second.err();
  const std::string outs = first.out() + second.out();
  EXPECT_NE(outs.find("2000 new"), std::string::npos) << outs;
  EXPECT_NE(outs.find("2000 unchanged"), std::string::npos) << outs;
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "2000");
}

// Cents as the views give them: "-0.25", "1234.56".
std::string ViewAmount(Cents cents) {
  const std::string digits = std::to_string(std::llabs(cents) + 1000).substr(1);
  std::string whole = std::to_string(std::llabs(cents) / 100);
  return (cents < 0 ? "-" : "") + whole + "." + digits.substr(digits.size() - 2);
}

// The views of till `till` against the day report of its folder `shop`,
// day by day over every day the folder can hold, and the shop's views as
// `tills` tills of the same sales make them.
void HeadOffice::ExpectViewsShowTheDayReport(const fs::path& shop, const std::string& till,
                                             int tills) {
  const FileHandle folder = OpenFolder(shop, true);
  const DayReport report = ReadDayReport(folder.get(), year(0) / 1 / 1, year(9999) / 12 / 31);
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.till_day_figures WHERE till = '" + till + "'"),
            std::to_string(report.days.size()));
  for (const auto& [day, figures] : report.days) {
    const std::string date = IsoDateText(year_month_day(day));
    SCOPED_TRACE(date);
    const std::vector<std::optional<std::string>> want{
        std::to_string(figures.sales),     std::to_string(figures.first_sale),
        std::to_string(figures.last_sale), ViewAmount(figures.taxable),
        ViewAmount(figures.exempt),        ViewAmount(figures.tax),
        ViewAmount(figures.total),         ViewAmount(figures.cash),
        ViewAmount(figures.card)};
    const Rows figures_row = Query(
        "SELECT sales, first_sale, last_sale, taxable, exempt, tax, total, cash, card "
        "FROM tillbok.till_day_figures WHERE till = '" +
        till + "' AND day = '" + date + "'");
    ASSERT_EQ(figures_row.size(), 1u);
    EXPECT_EQ(figures_row[0], want);
    const Rows shop_row =
        Query("SELECT sales, tills, total, cash, card FROM tillbok.shop_day_figures WHERE day = '" +
              date + "'");
    ASSERT_EQ(shop_row.size(), 1u);
    EXPECT_EQ(shop_row[0], (std::vector<std::optional<std::string>>{
                               std::to_string(tills * figures.sales), std::to_string(tills),
                               ViewAmount(tills * figures.total), ViewAmount(tills * figures.cash),
                               ViewAmount(tills * figures.card)}));
    const auto card_types = [&](const std::string& sql) {
      std::map<std::string, std::string> types;
      for (const auto& row : Query(sql + " day = '" + date + "'")) {
        types[row.at(0).value()] = row.at(1).value();
      }
      return types;
    };
    std::map<std::string, std::string> want_types;
    for (const auto& [type, cents] : figures.card_types) want_types[type] = ViewAmount(cents);
    EXPECT_EQ(card_types("SELECT card_type, total FROM tillbok.till_day_card_types WHERE till = '" +
                         till + "' AND"),
              want_types);
    for (const auto& [type, cents] : figures.card_types) {
      want_types[type] = ViewAmount(tills * cents);
    }
    EXPECT_EQ(card_types("SELECT card_type, total FROM tillbok.shop_day_card_types WHERE"),
              want_types);
  }
}

// The day's shop with a sale of each kind the day report must judge: one
// answered neither cash nor card (counted as card, as what is not cash),
// one of year 0 and one of no real day (in no day's figures) and one of
// amounts that are no number.
void WriteJudgedShop(const fs::path& shop) {
  WriteDayShop(shop);
  SalesRecord neither = DayShopSale(8);
  neither.CardFlag = "NO ";
  StoreSale(shop, 9, neither);
  SalesRecord year_zero = DayShopSale(1);
  year_zero.SaleDate = "03-02-0000";
  StoreSale(shop, 10, year_zero);
  SalesRecord no_day = DayShopSale(2);
  no_day.SaleDate = "02-30-2026";
  StoreSale(shop, 11, no_day);
  SalesRecord no_number = DayShopSale(3);
  no_number.SubTotal = std::numeric_limits<double>::quiet_NaN();
  StoreSale(shop, 12, no_number);
}

TEST_F(HeadOffice, TheDayViewsAddUpAsTheDayReportDoes) {
  const std::string connection = server_.ConnectionString("head_office");
  const fs::path second = folders_.path() / "second";
  fs::create_directory(second);
  for (const fs::path& till : {shop_, second}) WriteJudgedShop(till);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  ASSERT_EQ(Sync({connection, "--till", "Back"}, second).status, 0);
  {
    const FileHandle folder = OpenFolder(shop_, true);
    const DayReport report = ReadDayReport(folder.get(), year(0) / 1 / 1, year(9999) / 12 / 31);
    ASSERT_EQ(report.days.size(), 4u);
    ASSERT_EQ(LeftOutCount(report), 3);
  }
  ExpectViewsShowTheDayReport(shop_, "Front", 2);
  ExpectViewsShowTheDayReport(second, "Back", 2);
}

TEST_F(HeadOffice, ATillNameIsOneFoldersOnly) {
  const std::string connection = server_.ConnectionString("head_office");
  const fs::path other = folders_.path() / "other";
  fs::create_directory(other);
  WriteDayShop(shop_);
  WriteDayShop(other);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);

  const CommandResult claimed = Sync({connection, "--till", "Front"}, other);
  EXPECT_EQ(claimed.status, 1);
  EXPECT_EQ(claimed.err,
            "tillbok sync: the database already has a till named \"Front\" from another folder; "
            "each till needs a name of its own\n");
  EXPECT_FALSE(fs::exists(other / kTillFile.name)) << "the name refused is not kept";
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "8");

  // A first sync that never reached the server keeps its name only until
  // one does.
  const CommandResult away = Sync({"host=/nonexistent-folder", "--till", "Bcak"}, other);
  EXPECT_EQ(away.status, 1);
  EXPECT_NE(away.err.find("cannot connect"), std::string::npos) << away.err;
  EXPECT_EQ(IdentityIn(other).name, "Bcak");
  const std::string id = IdentityIn(other).id;
  ASSERT_EQ(Sync({connection, "--till", "Back"}, other).status, 0);
  EXPECT_EQ(IdentityIn(other).name, "Back");
  EXPECT_EQ(IdentityIn(other).id, id);
  const CommandResult renamed = Sync({connection, "--till", "Front"}, other);
  EXPECT_EQ(renamed.status, 2);
  EXPECT_NE(renamed.err.find("this folder is the till \"Back\" and keeps that name"),
            std::string::npos)
      << renamed.err;
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "16");

  // Any letter the folder's code page holds, the same in the database.
  const fs::path third = folders_.path() / "third";
  fs::create_directory(third);
  WriteDayShop(third);
  const CommandResult letters = Sync({connection, "--till", "Främre"}, third);
  ASSERT_EQ(letters.status, 0) << letters.err;
  EXPECT_EQ(letters.out,
            "tillbok sync: till \"Främre\": 8 new, 0 changed, 0 unchanged, 0 marked missing\n");
  EXPECT_EQ(ReadBytes(third / kTillFile.name).substr(0, 7), "Fr\x84mre ");
  EXPECT_EQ(Count("SELECT name FROM tillbok.tills WHERE till_id = '" + IdentityIn(third).id + "'"),
            "Främre");
}

// Each first sync would make an identity of its own; the folder keeps one,
// and both send under it.
TEST_F(HeadOffice, TwoFirstSyncsOfOneFolderAtOnceMakeOneTill) {
  const std::string connection = server_.ConnectionString("head_office");
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path shop = folders_.path() / ("till" + std::to_string(round));
    fs::create_directory(shop);
    WriteDayShop(shop);
    const std::string name = "Till " + std::to_string(round);
    SyncProcess first(TILLBOK_SYNC_BINARY, {connection, "--till", name}, shop,
                      shop.string() + "-1");
    SyncProcess second(TILLBOK_SYNC_BINARY, {connection, "--till", name}, shop,
                       shop.string() + "-2");
    EXPECT_EQ(first.Wait(), 0) << first.err();
    EXPECT_EQ(second.Wait(), 0) << second.err();
    ASSERT_TRUE(fs::exists(shop / kTillFile.name));
    EXPECT_EQ(Count("SELECT till_id FROM tillbok.tills WHERE name = '" + name + "'"),
              IdentityIn(shop).id);
  }
}

TEST_F(HeadOffice, TwoTillsSyncSideBySide) {
  const std::string connection = server_.ConnectionString("head_office");
  const fs::path other = folders_.path() / "other";
  fs::create_directory(other);
  WriteBytes(shop_ / kSalesFile.name, ManySales(3000));
  WriteBytes(other / kSalesFile.name, ManySales(2000));
  SyncProcess front(TILLBOK_SYNC_BINARY, {connection, "--till", "Front"}, shop_);
  SyncProcess back(TILLBOK_SYNC_BINARY, {connection, "--till", "Back"}, other);
  EXPECT_EQ(front.Wait(), 0) << front.err();
  EXPECT_EQ(back.Wait(), 0) << back.err();
  EXPECT_EQ(
      Count("SELECT count(*) FROM tillbok.sales WHERE till_id = '" + IdentityIn(shop_).id + "'"),
      "3000");
  EXPECT_EQ(
      Count("SELECT count(*) FROM tillbok.sales WHERE till_id = '" + IdentityIn(other).id + "'"),
      "2000");
  EXPECT_EQ(Count("SELECT count(DISTINCT customer_name) FROM tillbok.sales WHERE sale_number = 1"),
            "1");
}

TEST_F(HeadOffice, ASyncKilledAnywhereLeavesAllOrNothingAndTheNextCompletesIt) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteBytes(shop_ / kSalesFile.name, ManySales(kHighestSale));
  // How long a whole first sync takes here, so that the kills fall within one.
  const auto start = steady_clock::now();
  {
    SyncProcess whole(TILLBOK_SYNC_BINARY, {connection, "--till", "Front"}, shop_);
    ASSERT_EQ(whole.Wait(), 0) << whole.err();
  }
  const auto length = duration_cast<microseconds>(steady_clock::now() - start);
  const std::string till = "'" + IdentityIn(shop_).id + "'";
  const auto sent = [&] {
    return Count("SELECT count(*) FROM tillbok.sales WHERE till_id = " + till);
  };
  const auto unsent = [&] { Query("DELETE FROM tillbok.sales WHERE till_id = " + till); };
  const auto altered = [&] {
    return Count("SELECT count(*) FROM tillbok.sales WHERE till_id = " + till +
                 " AND digest = '\\x00'") +
           " altered, " + Count("SELECT count(*) FROM tillbok.replaced_sales") + " replaced";
  };
  // A sale's row that another session can hold, uncommitted, in its place.
  Query("CREATE TABLE public.held_sale AS SELECT * FROM tillbok.sales WHERE sale_number = 5000");

  // Kills where the test holds the sync: another session holds what it
  // waits for there, and lets go only once it is killed.
  static const struct {
    const char* where;
    bool altered;          // its sales held with other digests, else none held
    const char* hold;      // what the other session holds; none: killed at once
    const char* waits_in;  // the start of the statement the sync is held in
  } kPoints[] = {
      {"at its start", false, nullptr, nullptr},
      {"waiting for its till", false, "SELECT 1 FROM tillbok.tills WHERE till_id = TILL FOR UPDATE",
       "SELECT 1 FROM tillbok.tills"},
      {"half way through sending new sales", false,
       "INSERT INTO tillbok.sales SELECT * FROM public.held_sale", "COPY tillbok.sales"},
      {"half way through changing altered sales", true,
       "SELECT 1 FROM tillbok.sales WHERE till_id = TILL AND sale_number = 5000 FOR UPDATE",
       "UPDATE tillbok.sales s SET"},
  };
  for (const auto& point : kPoints) {
    SCOPED_TRACE(point.where);
    unsent();
    if (point.altered) {
      Query("INSERT INTO tillbok.sales SELECT * FROM held_sale");
      ASSERT_EQ(Sync({connection}, shop_).status, 0);
      Query("UPDATE tillbok.sales SET digest = '\\x00' WHERE till_id = " + till);
    }
    const std::string before = point.altered ? altered() : sent();
    std::optional<PgConnection> holder;
    if (point.hold) {
      std::string hold = point.hold;
      if (const std::size_t at = hold.find("TILL"); at != std::string::npos) {
        hold.replace(at, 4, till);
      }
      holder.emplace(connection);
      holder->ExecuteScript("BEGIN; " + hold);
    }
    SyncProcess sync(TILLBOK_SYNC_BINARY, {connection}, shop_);
    if (holder) {
      std::string held_in;
      ASSERT_TRUE(Eventually([&] {
        held_in = Count(
            "SELECT query FROM pg_stat_activity WHERE application_name = "
            "'tillbok-sync' AND wait_event_type = 'Lock'");
        return !held_in.empty();
      }));
      EXPECT_TRUE(held_in.starts_with(point.waits_in)) << held_in;
    }
    sync.Signal(SIGKILL);
    EXPECT_EQ(sync.Wait(), 128 + SIGKILL);
    if (holder) holder->ExecuteScript("ROLLBACK");
    EXPECT_EQ(point.altered ? altered() : sent(), before);
    EXPECT_EQ(before, point.altered ? "9999 altered, 0 replaced" : "0");
  }

  // And at moments of no one's choosing: all or nothing.
  std::mt19937 random(20261225);
  std::uniform_int_distribution<long long> moment(0, length.count() * 6 / 5);
  for (int round = 0; round < 10; ++round) {
    unsent();
    SyncProcess sync(TILLBOK_SYNC_BINARY, {connection}, shop_);
    std::this_thread::sleep_for(microseconds(moment(random)));
    sync.Signal(SIGKILL);
    sync.Wait();
    const std::string count = sent();
    EXPECT_TRUE(count == "0" || count == "9999") << "round " << round << ": " << count;
  }
  Query("DELETE FROM tillbok.sales WHERE till_id = " + till + " AND sale_number % 3 = 0");
  const CommandResult last = Sync({connection}, shop_);
  ASSERT_EQ(last.status, 0) << last.err;
  const CommandResult again = Sync({connection}, shop_);
  EXPECT_EQ(again.out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 9999 unchanged, 0 marked missing\n");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "9999");
}

TEST_F(HeadOffice, AServerStoppedDuringASyncIsToldAndLeavesNoSale) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteBytes(shop_ / kSalesFile.name, "");
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  WriteBytes(shop_ / kSalesFile.name, ManySales(500));
  // Another session holds the sales table, so the sync waits inside its
  // transaction until the server stops.
  PgConnection holder(connection);
  holder.ExecuteScript("BEGIN; LOCK TABLE tillbok.sales IN SHARE MODE");
  SyncProcess sync(TILLBOK_SYNC_BINARY, {connection}, shop_);
  ASSERT_TRUE(Eventually([&] {
    return Count(
               "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
               "'tillbok-sync' AND wait_event_type = 'Lock'") == "1";
  }));
  server_.Stop();
  EXPECT_EQ(sync.Wait(), 1);
  EXPECT_EQ(sync.out(), "");
  EXPECT_TRUE(sync.err().starts_with("tillbok sync: ")) << sync.err();
  EXPECT_TRUE(sync.err().starts_with("tillbok sync: the connection to the database was lost: "))
      << sync.err();
  server_.Start();
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "0");
  const CommandResult again = Sync({connection}, shop_);
  EXPECT_EQ(again.out,
            "tillbok sync: till \"Front\": 500 new, 0 changed, 0 unchanged, 0 marked missing\n");
}

TEST_F(HeadOffice, TheWatchSendsEachSaveUntilStopped) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteDayShop(shop_);
  SyncProcess watch(TILLBOK_SYNC_BINARY, {connection, "--till", "Front", "--watch"}, shop_);
  ASSERT_TRUE(Eventually([&] { return watch.out().find("8 new") != std::string::npos; }))
      << watch.err();
  const auto row = [&](int number) {
    return Count("SELECT customer_name FROM tillbok.sales WHERE sale_number = " +
                 std::to_string(number));
  };
  StoreSale(shop_, 9, StoredSale("Saved", 5));
  EXPECT_TRUE(Eventually([&] { return row(9).starts_with("Saved"); }));
  StoreSale(shop_, 9, StoredSale("Altered", 5));
  EXPECT_TRUE(Eventually([&] { return row(9).starts_with("Altered"); }));

  // While the server is away the saves wait; they go once it is back.
  server_.Stop();
  StoreSale(shop_, 10, StoredSale("While away", 5));
  EXPECT_TRUE(Eventually([&] { return watch.err().find("trying again in") != std::string::npos; }));
  server_.Start();
  EXPECT_TRUE(Eventually([&] { return row(10).starts_with("While away"); })) << watch.err();
  // Away again: the pause starts again from a second.
  const std::size_t told = watch.err().size();
  server_.Stop();
  StoreSale(shop_, 11, StoredSale("Away again", 5));
  EXPECT_TRUE(Eventually([&] { return watch.err().size() > told; }));
  EXPECT_TRUE(watch.err().substr(told).find("trying again in 1 s\n") != std::string::npos)
      << watch.err().substr(told);
  server_.Start();
  EXPECT_TRUE(Eventually([&] { return row(11).starts_with("Away again"); })) << watch.err();

  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_TRUE(watch.out().ends_with("tillbok sync: stopped\n")) << watch.out();
}

// Another till's backup restored under a running watch: the folder is that
// till now, and its sales go under its own name, none under this one's.
TEST_F(HeadOffice, TheWatchSyncsARestoredFolderAsTheTillItNowIs) {
  const std::string connection = server_.ConnectionString("head_office");
  const fs::path back = folders_.path() / "back";
  fs::create_directory(back);
  WriteBytes(back / kSalesFile.name, ManySales(3));
  ASSERT_EQ(Sync({connection, "--till", "Back"}, back).status, 0);
  WriteDayShop(shop_);
  SyncProcess watch(TILLBOK_SYNC_BINARY, {connection, "--till", "Front", "--watch"}, shop_);
  ASSERT_TRUE(Eventually([&] { return watch.out().find("8 new") != std::string::npos; }))
      << watch.err();
  const std::string front = IdentityIn(shop_).id;

  // As a restore puts them in place: each file whole, in one rename.
  for (const std::string_view name : {kTillFile.name, kSalesFile.name}) {
    fs::copy_file(back / name, shop_ / ".restored");
    fs::rename(shop_ / ".restored", shop_ / name);
  }
  EXPECT_TRUE(Eventually([&] {
    return watch.out().find("till \"Back\": 0 new, 0 changed, 3 unchanged") != std::string::npos;
  })) << watch.out()
      << watch.err();
  StoreSale(shop_, 4, StoredSale("Fourth", 5));
  EXPECT_TRUE(Eventually([&] {
    return Count("SELECT count(*) FROM tillbok.sales WHERE till_id = '" + IdentityIn(back).id +
                 "' AND customer_name LIKE 'Fourth%'") == "1";
  })) << watch.err();
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales WHERE till_id = '" + front +
                  "' AND missing_since IS NULL AND customer_name NOT LIKE 'Customer%'"),
            "8");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.replaced_sales"), "0");
}

// A restore at work holds the folder and has left its note; one cut off
// left the note alone. Neither folder is sent from until the note is gone.
TEST_F(HeadOffice, NothingIsSentWhileARestoreIsAtWorkOrCutOff) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteDayShop(shop_);
  SyncProcess watch(TILLBOK_SYNC_BINARY, {connection, "--till", "Front", "--watch"}, shop_);
  ASSERT_TRUE(Eventually([&] { return watch.out().find("8 new") != std::string::npos; }))
      << watch.err();
  const auto ninth = [&] {
    return Count("SELECT customer_name FROM tillbok.sales WHERE sale_number = 9");
  };

  std::optional<FolderLock> restore = FolderLock::Take(shop_, FolderUse::kRestore);
  ASSERT_TRUE(restore);
  WriteRestoreMarker(
      shop_,
      {folders_.path() / "backup", "replaced-1", "restoring-1", {"SALES.REC"}, {"SALES.REC"}});
  StoreSale(shop_, 9, StoredSale("During the restore", 5));
  EXPECT_TRUE(Eventually([&] {
    return watch.err().find("tillbok sync: a restore is at work in this folder; trying again in") !=
           std::string::npos;
  })) << watch.err();
  EXPECT_EQ(watch.err().find("cut off"), std::string::npos) << watch.err();
  const CommandResult once = Sync({connection}, shop_);
  EXPECT_EQ(once.status, 1);
  EXPECT_EQ(once.err, "tillbok sync: a restore is at work in this folder\n");
  EXPECT_EQ(ninth(), "");

  restore.reset();
  EXPECT_TRUE(Eventually([&] {
    return watch.err().find("tillbok sync: a restore from ") != std::string::npos &&
           watch.err().find(" was cut off") != std::string::npos;
  })) << watch.err();
  EXPECT_EQ(ninth(), "");

  const FileHandle folder = OpenFolder(shop_, true);
  RemoveRestoreMarker(folder.get(), "restore-under-way");
  EXPECT_TRUE(Eventually([&] { return ninth().starts_with("During the restore"); })) << watch.err();
}

// A sale the server refuses (here a rule the head office added) ends the
// sync with the server's own reason; the watch rolls the refused sync back
// and goes on once the server takes the sale.
TEST_F(HeadOffice, ASaleTheServerRefusesIsToldAndTheWatchGoesOn) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteDayShop(shop_);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  Query("ALTER TABLE tillbok.sales ADD CONSTRAINT no_refused CHECK (customer_name <> 'Refused')");
  StoreSale(shop_, 9, StoredSale("Refused", 5));
  const CommandResult refused = Sync({connection}, shop_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with(
      "tillbok sync: the database refused the sales: ERROR: new row for relation \"sales\" "
      "violates check constraint \"no_refused\""))
      << refused.err;

  SyncProcess watch(TILLBOK_SYNC_BINARY, {connection, "--watch"}, shop_);
  ASSERT_TRUE(Eventually([&] { return watch.err().find("no_refused") != std::string::npos; }))
      << watch.err();
  Query("ALTER TABLE tillbok.sales DROP CONSTRAINT no_refused");
  EXPECT_TRUE(Eventually([&] {
    return Count("SELECT customer_name FROM tillbok.sales WHERE sale_number = 9")
        .starts_with("Refused");
  })) << watch.err();
  EXPECT_EQ(watch.err().find("aborted"), std::string::npos) << watch.err();
}

// The role the README gives the tills: it may add and change sales, and
// nothing more.
TEST_F(HeadOffice, ATillsRoleMayAddAndChangeSalesOnly) {
  WriteDayShop(shop_);
  const fs::path other = folders_.path() / "other";
  fs::create_directory(other);
  WriteDayShop(other);
  // The tables are made by the database's owner, with the first sync.
  ASSERT_EQ(Sync({server_.ConnectionString("head_office"), "--till", "Front"}, shop_).status, 0);
  Query(
      "CREATE ROLE till LOGIN; "
      "GRANT USAGE ON SCHEMA tillbok TO till; "
      "GRANT SELECT ON tillbok.schema_version TO till; "
      "GRANT SELECT, INSERT ON tillbok.tills TO till; "
      "GRANT UPDATE (last_sync) ON tillbok.tills TO till; "
      "GRANT SELECT, INSERT, UPDATE ON tillbok.sales TO till; "
      "GRANT INSERT ON tillbok.replaced_sales TO till");
  const std::string till = server_.ConnectionString("head_office") + " user=till";

  ASSERT_EQ(Sync({till, "--till", "Back"}, other).status, 0);
  SalesRecord altered = DayShopSale(3);
  altered.CustomerName = "Altered";
  StoreSale(other, 3, altered);
  WriteBytes(other / kSalesFile.name,
             ReadBytes(other / kSalesFile.name).substr(0, 7 * kSalesRecordLength));
  const CommandResult after = Sync({till}, other);
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out,
            "tillbok sync: till \"Back\": 0 new, 1 changed, 6 unchanged, 1 marked missing\n");

  for (const char* forbidden :
       {"DELETE FROM tillbok.sales", "TRUNCATE tillbok.sales", "DELETE FROM tillbok.tills",
        "UPDATE tillbok.tills SET name = 'Mine'", "DROP TABLE tillbok.sales",
        "DELETE FROM tillbok.replaced_sales", "CREATE TABLE tillbok.other (a int)"}) {
    EXPECT_THROW(server_.Query(till, forbidden), std::runtime_error) << forbidden;
  }
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "16");
  // Not even the database's owner takes a till of the sales away.
  // Nor puts a sale, or a row it replaced, under a till there is not.
  const std::string back = "(SELECT till_id FROM tillbok.tills WHERE name = 'Back')";
  for (const std::string& forbidden :
       {std::string("DELETE FROM tillbok.tills WHERE name = 'Back'"),
        std::string("UPDATE tillbok.tills SET till_id = repeat('0', 32)"),
        "UPDATE tillbok.sales SET till_id = repeat('0', 32) WHERE till_id = " + back,
        "UPDATE tillbok.replaced_sales SET till_id = repeat('0', 32) WHERE till_id = " + back}) {
    EXPECT_THROW(Query(forbidden), std::runtime_error) << forbidden;
  }
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.tills"), "2");
}

// Tables of version 1 with the sales it sent moved to version 2: no row
// lost, and the till's next sync fills `counted` as the day report judges
// each sale, so that the views count as `tillbok day` does.
TEST_F(HeadOffice, VersionOneTablesMoveToVersionTwoWithEveryRow) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteJudgedShop(shop_);
  {
    PgConnection database(connection);
    EnsureSchema(database, 1);
    const FileHandle folder = OpenFolder(shop_, true);
    const TillIdentity till = MakeFolderIdentity(shop_, folder.get(), "Front").till;
    ClaimTill(database, till);
    // The rows as version 1 sent them, without `counted`.
    const std::string_view columns = kSentColumns.substr(0, kSentColumns.rfind(", counted"));
    const std::string sales = ReadBytes(shop_ / kSalesFile.name);
    std::string lines;
    for (std::size_t at = 0; at < sales.size(); at += kSalesRecordLength) {
      const std::string_view record = std::string_view(sales).substr(at, kSalesRecordLength);
      std::string line;
      AppendSaleCopyLine(line, till.id,
                         DecodeSaleRow(static_cast<int>(at / kSalesRecordLength) + 1, record,
                                       DigestOf(till.key, record)));
      lines += line.substr(0, line.rfind('\t')) + '\n';
    }
    database.CopyIn("COPY tillbok.sales (" + std::string(columns) + ") FROM STDIN", lines);
    database.ExecuteScript(
        "INSERT INTO tillbok.replaced_sales SELECT *, pg_catalog.now() FROM tillbok.sales "
        "WHERE sale_number = 1");
    // An edit at the head office, which the digests do not show.
    database.ExecuteScript("UPDATE tillbok.sales SET city = 'EDITED' WHERE sale_number = 2");
    // The move alone: every day's figures as they were, before any sync.
    EnsureSchema(database);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales WHERE counted IS NULL"), "0");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.replaced_sales WHERE counted IS NULL"), "0");
  ExpectViewsShowTheDayReport(shop_, "Front", 1);
  // A row counted otherwise than the till counts it, and one a program of
  // version 1 still running sent without `counted`.
  Query("UPDATE tillbok.sales SET counted = NOT counted WHERE sale_number = 3");
  Query("UPDATE tillbok.sales SET counted = NULL WHERE sale_number = 4");

  const CommandResult moved = Sync({connection}, shop_);
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 12 unchanged, 0 marked missing\n");
  EXPECT_EQ(Count("SELECT version FROM tillbok.schema_version"), "2");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales WHERE counted IS NOT NULL"), "12");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.replaced_sales"), "1");
  // Setting `counted` changed nothing else of a row.
  EXPECT_EQ(Count("SELECT city FROM tillbok.sales WHERE sale_number = 2"), "EDITED");
  EXPECT_EQ(Count("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND conrelid IN "
                  "('tillbok.sales'::regclass, 'tillbok.replaced_sales'::regclass)"),
            "2");
  EXPECT_EQ(Count("SELECT count(*) FROM pg_trigger WHERE tgname = 'keep_tills_of_sales'"), "0");
  ExpectViewsShowTheDayReport(shop_, "Front", 1);
}

// Tables of a version this program does not know are not written to.
TEST_F(HeadOffice, TablesOfANewerVersionAreRefused) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteDayShop(shop_);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  StoreSale(shop_, 9, StoredSale("Unsent", 5));
  Query("UPDATE tillbok.schema_version SET version = version + 1");
  const CommandResult refused = Sync({connection}, shop_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the database's tables are of version " +
                             std::to_string(kSchemaVersion + 1) + ", newer than this program's"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "8");
  EXPECT_EQ(Count("SELECT version FROM tillbok.schema_version"),
            std::to_string(kSchemaVersion + 1));
}

// A function on the search path the database gives its users (which any
// of them may have been let write to) never stands in for PostgreSQL's
// own in what the sync runs.
TEST_F(HeadOffice, NoFunctionOnTheSearchPathStandsInForPostgresOwn) {
  const std::string connection = server_.ConnectionString("head_office");
  Query(
      "CREATE SCHEMA shadow; "
      "CREATE FUNCTION shadow.encode(bytea, text) RETURNS text LANGUAGE sql "
      "AS $$SELECT 'shadowed'$$; "
      "CREATE FUNCTION shadow.now() RETURNS timestamptz LANGUAGE sql "
      "AS $$SELECT timestamptz '2000-01-01'$$; "
      "ALTER DATABASE head_office SET search_path = shadow, pg_catalog");
  WriteDayShop(shop_);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  const CommandResult again = Sync({connection}, shop_);
  EXPECT_EQ(again.out,
            "tillbok sync: till \"Front\": 0 new, 0 changed, 8 unchanged, 0 marked missing\n");
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.tills WHERE last_sync > '2001-01-01'"), "1");
}

// The watch's stop signals wait for a sync to end; one waiting for the
// till's row, which another session holds, gives up soon enough that a
// watch asked to stop ends within 5 s, with status 0 and nothing sent.
TEST_F(HeadOffice, AWatchAskedToStopEndsSoonWhileItsTillIsHeld) {
  const std::string connection = server_.ConnectionString("head_office");
  WriteDayShop(shop_);
  ASSERT_EQ(Sync({connection, "--till", "Front"}, shop_).status, 0);
  StoreSale(shop_, 9, StoredSale("Unsent", 5));
  PgConnection holder(connection);
  holder.ExecuteScript("BEGIN; SELECT 1 FROM tillbok.tills WHERE name = 'Front' FOR UPDATE");
  SyncProcess watch(TILLBOK_SYNC_BINARY, {connection, "--watch"}, shop_);
  ASSERT_TRUE(Eventually([&] {
    return Count(
               "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
               "'tillbok-sync' AND wait_event_type = 'Lock'") == "1";
  }));
  const auto asked = steady_clock::now();
  watch.Signal(SIGTERM);
  std::optional<int> status;
  while (!(status = watch.Ended()) && steady_clock::now() - asked < seconds(5)) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  holder.ExecuteScript("ROLLBACK");
  ASSERT_TRUE(status) << "still running 5 s after SIGTERM";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(watch.out().ends_with("tillbok sync: stopped\n")) << watch.out();
  EXPECT_NE(watch.err().find("another session holds this till's row"), std::string::npos)
      << watch.err();
  EXPECT_EQ(Count("SELECT count(*) FROM tillbok.sales"), "8");
}

// `tillbok sync` runs the sync program with its arguments, and ends as it
// does.
TEST_F(HeadOffice, TheRegistersSyncWordRunsTheSyncProgram) {
  WriteDayShop(shop_);
  SyncProcess sync(TILLBOK_PROGRAM,
                   {"sync", server_.ConnectionString("head_office"), "--till", "Front"}, shop_);
  EXPECT_EQ(sync.Wait(), 0) << sync.err();
  EXPECT_EQ(sync.out(),
            "tillbok sync: till \"Front\": 8 new, 0 changed, 0 unchanged, 0 marked missing\n");
  SyncProcess wrong(TILLBOK_PROGRAM, {"sync", "--tell"}, shop_);
  EXPECT_EQ(wrong.Wait(), 2);
  EXPECT_EQ(wrong.err(),
            "tillbok sync: no option \"--tell\" (usage: tillbok sync [DATABASE] [--till NAME] "
            "[--watch])\n");
}

// What is refused before any connection is made.
TEST(SyncArguments, RefusedWithStatusTwoAndNoPasswordShown) {
  TempDir shop;
  WriteDayShop(shop.path());
  struct Case {
    std::vector<std::string> words;
    std::string says;
  } const cases[] = {
      {{"host=/tmp password=s3cret-word"}, "holds a password"},
      {{"postgresql://till:s3cret-word@server/shop"}, "holds a password"},
      {{"host=/tmp sslpassword=s3cret-word"}, "holds the client key's passphrase"},
      {{"postgresql://server/shop?sslpassword=s3cret-word"}, "holds the client key's"},
      {{"host=/tmp port"}, "the connection string cannot be used: missing \"=\" after \"port\""},
      // Unreadable, with the password in a place libpq's message repeats.
      {{"postgresql://till:s3cret-word%zz@server/shop"}, "holds a password, so libpq's reason"},
      {{"postgresql://server/shop?PassWord=s3cret-word%zz"}, "holds a password, so"},
      {{"postgresql://server/shop?pass%77ord=s3cret-word%zz"}, "holds a password, so"},
      {{"postgresql://till:s3cret-word@[server/shop"}, "holds a password, so"},
      {{"host=/tmp password='s3cret-word"}, "holds a password, so"},
      {{"dbname=shop", "dbname=other"}, "takes one DATABASE"},
      {{"--tell"}, "no option \"--tell\""},
      {{"", "--till"}, "--till needs the till's name"},
      {{"", "--till", "Front", "--till=Back"}, "--till given twice"},
      {{"", "--till", "Front;DROP"}, "a till's name is 1 to 32 letters (A to Z, and the"},
      {{"", "--till", "Till €"}, "such as å, ä, ö, é, ñ or ß"},
      {{""}, "the first sync of a folder names its till: --till NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.at(0));
    const CommandResult result = Sync(c.words, shop.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(shop.path() / kTillFile.name));
  }
}

// Over a network only sslmode=verify-full checks whom the sales go to; a
// Unix socket is the machine's own.
TEST(SyncConnection, OneNotVerifiedIsWarnedOf) {
  PostgresServer server(PostgresServer::Listen::kLocalTcp);
  const std::string local = server.NewDatabase("head_office");
  const std::string tcp = server.TcpConnectionString("head_office");
  TempDir shop;
  WriteDayShop(shop.path());
  const auto warning = [](const std::string& sslmode) {
    return "tillbok sync: warning: the connection to 127.0.0.1 is not verified (sslmode=" +
           sslmode +
           "): anyone between may read or change what is sent; add sslmode=verify-full to "
           "DATABASE\n";
  };
  const CommandResult plain = Sync({tcp + " sslmode=disable", "--till", "Front"}, shop.path());
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, warning("disable"));
  const CommandResult preferred = Sync({tcp}, shop.path());
  EXPECT_EQ(preferred.status, 0) << preferred.err;
  EXPECT_EQ(preferred.err, warning("prefer"));
  const CommandResult socket = Sync({local}, shop.path());
  EXPECT_EQ(socket.status, 0) << socket.err;
  EXPECT_EQ(socket.err, "");
}

TEST(SyncArguments, OutsideAShopNothingIsMade) {
  TempDir empty;
  const CommandResult result = Sync({"", "--till", "Front"}, empty.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tillbok sync: there is no SALES.REC here (is this the shop folder?)\n");
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

// A variable of the environment, set while the object lives.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (value != nullptr) ::setenv(name, value, 1);
  }
  ~EnvironmentVariable() { ::unsetenv(name_); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
};

// A database in LATIN1 takes the sync's texts as the UTF-8 they are, however
// the connection string or the environment ask for another encoding: the
// letters it can hold stored as typed, any other refused, naming it, and
// never stored as other letters.
TEST(SyncEncoding, ALatin1DatabaseHoldsTheLettersAsTypedOrRefusesThem) {
  PostgresServer server;
  server.Query(server.ConnectionString(),
               "CREATE DATABASE latin1 TEMPLATE template0 ENCODING 'LATIN1' "
               "LC_COLLATE 'C' LC_CTYPE 'C'");
  const std::string connection = server.ConnectionString("latin1");
  const TempDir folders;
  static const struct {
    const char* asked;     // added to the connection string
    const char* variable;  // set in the environment, to `value`
    const char* value;
  } kWays[] = {
      {"", nullptr, nullptr},
      {" client_encoding=LATIN1", nullptr, nullptr},
      {" client_encoding=WIN1252", nullptr, nullptr},
      {"", "PGCLIENTENCODING", "LATIN1"},
      {"", "PGCLIENTENCODING", "WIN1252"},
      {" options='-c client_encoding=LATIN1'", nullptr, nullptr},
      {"", "PGOPTIONS", "-c client_encoding=WIN1252"},
  };
  int till = 0;
  for (const auto& way : kWays) {
    SCOPED_TRACE(std::string(way.asked) + (way.variable ? way.variable : "") + " " +
                 (way.value ? way.value : ""));
    const std::string name = "Till " + std::to_string(++till);
    const fs::path shop = folders.path() / name;
    fs::create_directory(shop);
    // The variable for the sync alone: the test's own queries need none.
    const auto sync = [&](const std::vector<std::string>& words) {
      const EnvironmentVariable variable(way.variable ? way.variable : "TILLBOK_UNSET", way.value);
      return Sync(words, shop);
    };
    // "CAFé ÄÖ" in code page 437, and a sale with a Greek letter.
    WriteBytes(shop / kSalesFile.name,
               EncodeSale(StoredSale("CAF\x82 \x8E\x99", 5)) + EncodeSale(StoredSale("\xE4", 5)));
    CommandResult result = sync({connection + way.asked, "--till", name});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("has no equivalent in encoding \"LATIN1\""), std::string::npos)
        << result.err;
    EXPECT_EQ(server.Query(connection, "SELECT count(*) FROM tillbok.sales")[0][0], "0");
    WriteBytes(shop / kSalesFile.name, EncodeSale(StoredSale("CAF\x82 \x8E\x99", 5)));
    result = sync({connection + way.asked});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(server.Query(connection,
                           "SELECT pg_catalog.encode(pg_catalog.convert_to(customer_name, 'UTF8'), "
                           "'hex') FROM tillbok.sales")[0][0],
              "434146c3a920c384c396");
    server.Query(connection, "DELETE FROM tillbok.sales");
  }
}

}  // namespace
}  // namespace tillbok
