// The sync beside a register at work: the register, here in the test's
// process on the scripted device, saves and alters sales through its own
// screens while one-shot syncs run back to back and a watch runs beside
// them, each a process of its own, and a poller reads the head office's rows
// all the while. Every version of a sale carries its sale number and
// version in every text and price, so a row taken from a record half one
// version and half another shows it.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program/sales_record.h"
#include "store/hex_text.h"
#include "store/till_identity.h"
#include "sync/pg_connection.h"
#include "sync/sale_row.h"
#include "sync/sync_command.h"
#include "tests/postgres_server.h"
#include "tests/sale_fixture.h"
#include "tests/shop_scenario.h"
#include "tests/sync_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kSales = 30;
// Every sale is saved as version 1 and altered to 2, 3 and 4.
constexpr int kVersions = 4;

// "SALE 12 V3": the customer's name, address, city and every item text of
// version 3 of sale 12.
std::string Tag(int sale, int version) {
  return "SALE " + std::to_string(sale) + " V" + std::to_string(version);
}
// Each item's price: 12.03 for that version.
std::string PriceText(int sale, int version) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", sale, version);
  return text;
}
long long PriceCents(int sale, int version) { return 100LL * sale + version; }

// The answers of a cash sale's form in version `version`, entry or
// alteration alike: an alteration keeps the stored state, zip, phone and
// CASH? with Enter, a new sale types them.
Script& TypeVersion(Script& script, int sale, int version, bool altering) {
  const std::string tag = Tag(sale, version);
  Answers(script, {tag, tag, tag});
  if (altering) {
    Answers(script, {"", "", "", ""});
  } else {
    Answers(script, {"IL", "62701", "555-0101", "Y"});
  }
  const std::string price = PriceText(sale, version);
  for (int line = 0; line < kItemLines; ++line) Answers(script, {tag, price});
  return script.Type("S");
}

constexpr std::string_view kPolledColumns =
    "sale_number, customer_name, address, city, item1_text, item2_text, item3_text, item4_text, "
    "item5_text, item6_text, item7_text, item1_cents, item2_cents, item3_cents, item4_cents, "
    "item5_cents, item6_cents, item7_cents, subtotal_cents, encode(digest, 'hex')";

// Why a polled row (kPolledColumns) is not all of one version of its sale,
// or empty when it is.
std::string MixedVersions(const DatabaseRows::value_type& row) {
  const auto field = [&](int i) { return row.at(static_cast<std::size_t>(i)).value_or("<NULL>"); };
  const int sale = std::stoi(field(0));
  int named_sale = 0;
  int version = 0;
  char rest = 0;
  if (std::sscanf(field(1).c_str(), "SALE %d V%d%c", &named_sale, &version, &rest) != 2 ||
      named_sale != sale) {
    return "a name of no version of sale " + std::to_string(sale) + ": " + field(1);
  }
  const std::string tag = Tag(sale, version);
  for (int i = 2; i <= 10; ++i) {
    if (field(i) != tag) return tag + " with the text " + field(i);
  }
  const std::string cents = std::to_string(PriceCents(sale, version));
  for (int i = 11; i <= 17; ++i) {
    if (field(i) != cents) return tag + " with a price of " + field(i) + " cents";
  }
  if (field(18) != std::to_string(kItemLines * PriceCents(sale, version))) {
    return tag + " with a subtotal of " + field(18) + " cents";
  }
  return "";
}

// The lines of a sync's notes other than a torn record's: a save caught
// between its bytes and the file's size is a torn last record to a sync,
// told and left for the next one.
std::vector<std::string> UnexpectedNotes(const std::string& err) {
  std::vector<std::string> unexpected;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("tillbok sync: SALES.REC ends in a torn record")) {
      unexpected.push_back(line);
    }
  }
  return unexpected;
}

// Runs `work` over and over on a thread of its own until stopped.
class Repeating {
 public:
  explicit Repeating(std::function<void()> work)
      : thread_([this, work = std::move(work)] {
          while (!stop_) work();
        }) {}
  ~Repeating() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SyncWhileSaving : public ShopScenario {
 protected:
  SyncWhileSaving() : database_(server_.NewDatabase("head_office")) {}

  // Notes the digest of sale `sale` as stored now: in a script, right
  // after its save.
  std::function<void()> NoteSaved(int sale) {
    return [this, sale] { written_[sale].insert(HexText(DigestOf(key_, StoredRecord(sale)))); };
  }

  PostgresServer server_;
  std::string database_;
  TempDir outputs_;
  DigestKey key_{};
  std::map<int, std::set<std::string>> written_;
};

TEST_F(SyncWhileSaving, NoRowIsEverHalfOfOneVersionAndTheLastSyncFindsTheFolderSent) {
  WriteBytes(File(kSalesFile.name), "");
  {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string_view> claim{database_, "--till", "Front"};
    ASSERT_EQ(RunSync(claim, out, err, dir()), 0) << err.str();
  }
  const TillIdentity till = DecodeTillIdentity(ReadBytes(File(kTillFile.name))).value();
  key_ = till.key;

  // What the sync processes and the poller found wrong, each told once at
  // the end.
  std::mutex problems_held;
  std::set<std::string> problems;
  const auto problem = [&](std::string text) {
    const std::lock_guard hold(problems_held);
    problems.insert(std::move(text));
  };

  std::map<int, std::set<std::string>> seen;
  PgConnection polling(database_);
  const auto poll = [&] {
    try {
      for (const auto& row : polling.Execute(
               "SELECT " + std::string(kPolledColumns) + " FROM tillbok.sales WHERE till_id = $1",
               {till.id})) {
        if (const std::string mixed = MixedVersions(row); !mixed.empty()) problem(mixed);
        seen[std::stoi(row.at(0).value())].insert(row.at(19).value_or(""));
      }
    } catch (const DatabaseError& error) {
      problem(std::string("the poller: ") + error.what());
    }
  };

  SyncProcess watch(TILLBOK_SYNC_BINARY, {database_, "--watch"}, dir(), outputs_.path() / "watch");
  int one_shot_syncs = 0;
  std::optional<Repeating> syncing(std::in_place, [&] {
    SyncProcess once(TILLBOK_SYNC_BINARY, {database_}, dir(), outputs_.path() / "once");
    const int status = once.Wait();
    ++one_shot_syncs;
    for (const std::string& line : UnexpectedNotes(once.err())) {
      problem("a one-shot sync said: " + line);
    }
    if (status != 0) problem("a one-shot sync ended with status " + std::to_string(status));
  });
  std::optional<Repeating> poller(std::in_place, poll);

  Script entry = ToEntry();
  for (int sale = 1; sale <= kSales; ++sale) {
    TypeVersion(entry, sale, 1, false).Then(NoteSaved(sale));
  }
  ASSERT_EQ(Run(std::move(entry)), std::nullopt);
  for (int version = 2; version <= kVersions; ++version) {
    // Alternate ends first, so that the syncs meet alterations spread over
    // the file as well as the sales just saved.
    for (int k = 0; k < kSales; ++k) {
      const int sale = version % 2 == 0 ? kSales - k : k + 1;
      Script alteration = ToAlteration(sale);
      TypeVersion(alteration, sale, version, true).Then(NoteSaved(sale));
      ASSERT_EQ(Run(std::move(alteration)), std::nullopt);
    }
  }

  // Each sale's last version in the folder, as the scripts meant it.
  for (int sale = 1; sale <= kSales; ++sale) {
    const SalesRecord stored = DecodeSale(StoredRecord(sale));
    ASSERT_EQ(stored.CustomerName, Padded(Tag(sale, kVersions), 20)) << "sale " << sale;
    ASSERT_EQ(stored.ItemText[kItemLines - 1], Padded(Tag(sale, kVersions), 48)) << "sale " << sale;
  }
  syncing->Stop();
  // The watch sends the last save of all on its own.
  const std::string last = HexText(DigestOf(key_, StoredRecord(kSales)));
  PgConnection checking(database_);
  EXPECT_TRUE(Eventually([&] {
    return checking
               .Execute(
                   "SELECT 1 FROM tillbok.sales WHERE till_id = $1 AND sale_number = $2 AND "
                   "encode(digest, 'hex') = $3",
                   {till.id, std::to_string(kSales), last})
               .size() == 1;
  })) << watch.err();
  poller->Stop();
  poll();  // once more, after every sync

  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(UnexpectedNotes(watch.err()), std::vector<std::string>{});

  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string_view> again{database_};
  EXPECT_EQ(RunSync(again, out, err, dir()), 0) << err.str();
  EXPECT_EQ(out.str(), "tillbok sync: till \"Front\": 0 new, 0 changed, " + std::to_string(kSales) +
                           " unchanged, 0 marked missing\n");

  EXPECT_GT(one_shot_syncs, 0);
  EXPECT_EQ(problems, std::set<std::string>{});
  // Every row seen is a version the register stored, all 647 bytes of it.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSales));
  std::vector<int> of_no_version;
  for (const auto& [sale, digests] : seen) {
    for (const std::string& digest : digests) {
      if (written_[sale].count(digest) == 0) of_no_version.push_back(sale);
    }
  }
  EXPECT_EQ(of_no_version, std::vector<int>{}) << "sales with a row of no stored version";
}

}  // namespace
}  // namespace tillbok
