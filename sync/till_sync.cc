#include "sync/till_sync.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/sales_record.h"
#include "records/stored_sale.h"
#include "store/hex_text.h"
#include "sync/sale_copy.h"
#include "sync/sale_row.h"

namespace tillbok {

namespace {

// The sent columns, each as `prefix` and its name, between commas.
std::string SentColumnsOf(std::string_view prefix) {
  std::string names;
  const std::string_view columns = kSentColumns;
  for (std::size_t at = 0; at < columns.size();) {
    std::size_t end = columns.find(", ", at);
    if (end == std::string_view::npos) end = columns.size();
    if (!names.empty()) names += ", ";
    names += prefix;
    names += columns.substr(at, end - at);
    at = end + 2;
  }
  return names;
}

// Rows are sent in pieces of about this size, each made while the server
// takes the one before.
constexpr std::size_t kCopyPiece = 128 * 1024;

// What the database holds of a sale.
struct HeldSale {
  std::string digest;
  bool missing;
  // Whether the day's figures count it, as the database holds it: none
  // from a program before `counted`.
  std::optional<bool> counted;
};

}  // namespace

void ClaimTill(PgConnection& database, const TillIdentity& till) {
  // With no conflict target, a clash on the identifier or on the name inserts nothing and raises
  // no error. The SELECT by identifier then tells the two apart: no row means the name was taken,
  // a row with another name means the identifier was.
  database.Execute(
      "INSERT INTO tillbok.tills (till_id, name) VALUES ($1, $2) ON CONFLICT DO NOTHING",
      {till.id, till.name});
  const DatabaseRows rows =
      database.Execute("SELECT name FROM tillbok.tills WHERE till_id = $1", {till.id});
  if (rows.empty()) {
    throw TillClaimRefused("the database already has a till named \"" + till.name +
                           "\" from another folder; each till needs a name of its own");
  }
  if (rows[0][0] != till.name) {
    throw TillClaimRefused("the database knows this till as \"" + rows[0][0].value_or("") +
                           "\", not \"" + till.name + "\"");
  }
}

bool TillIsKnown(PgConnection& database, const std::string& till_id) {
  return !database.Execute("SELECT 1 FROM tillbok.tills WHERE till_id = $1", {till_id}).empty();
}

SyncCounts SendSales(PgConnection& database, const TillIdentity& till,
                     const SalesSnapshot& snapshot) {
  SyncCounts counts;
  database.InTransaction([&] {
    // Two syncs of one till take turns from here. Not FOR UPDATE, which
    // would also wait for any session adding a sale of the till (the
    // foreign key shares the row's key with it).
    DatabaseRows locked;
    try {
      locked = database.Execute("SELECT 1 FROM tillbok.tills WHERE till_id = $1 FOR NO KEY UPDATE",
                                {till.id});
    } catch (const DatabaseError& failure) {
      if (failure.sqlstate() != kLockNotAvailable) throw;
      throw DatabaseError(
          "another session holds this till's row in the database (another sync of this till, "
          "or someone at the head office), and did not let go in time",
          failure.sqlstate());
    }
    if (locked.empty()) throw TillClaimRefused("the database no longer lists this till");
    std::map<int, HeldSale> held;
    for (const auto& row : database.Execute(
             "SELECT sale_number, pg_catalog.encode(digest, 'hex'), missing_since IS NOT NULL, "
             "counted FROM tillbok.sales WHERE till_id = $1",
             {till.id})) {
      std::optional<bool> counted;
      if (row.at(3)) counted = *row.at(3) == "t";
      held.emplace(std::stoi(row.at(0).value()),
                   HeldSale{row.at(1).value(), row.at(2) == "t", counted});
    }

    // Which sales to send, by their digests alone; each is decoded only as
    // it is sent.
    RecordDigester digester(till.key);
    std::vector<int> added;
    std::vector<int> changed;
    // Unchanged sales whose `counted` is not the till's: set alone, so that
    // nothing else of the row changes (a row version 1 sent, or one a
    // version before `counted` still sends).
    std::string recounted_numbers;
    std::string recounted_answers;
    std::vector<RecordDigest> digests(static_cast<std::size_t>(snapshot.records()) + 1);
    std::vector<bool> in_folder(kHighestSale + 1, false);
    for (int number = 1; number <= snapshot.records(); ++number) {
      const std::string_view record = snapshot.Record(number);
      if (IsFreeRecordBytes(record)) continue;
      in_folder[static_cast<std::size_t>(number)] = true;
      const RecordDigest& digest = digests[static_cast<std::size_t>(number)] = digester.Of(record);
      const auto found = held.find(number);
      if (found == held.end()) {
        added.push_back(number);
      } else if (found->second.digest != HexText(digest) || found->second.missing) {
        changed.push_back(number);
      } else {
        const bool counted = ReadStoredSale(record).counted();
        if (found->second.counted != counted) {
          recounted_numbers += (recounted_numbers.empty() ? "{" : ",") + std::to_string(number);
          recounted_answers += recounted_answers.empty() ? "{" : ",";
          recounted_answers += counted ? "t" : "f";
        }
        ++counts.unchanged;
      }
    }
    counts.added = static_cast<int>(added.size());
    counts.changed = static_cast<int>(changed.size());
    std::string gone;
    for (const auto& [number, sale] : held) {
      if (sale.missing || in_folder[static_cast<std::size_t>(number)]) continue;
      gone += gone.empty() ? "{" : ",";
      gone += std::to_string(number);
      ++counts.missing;
    }

    // The rows of `numbers`, a piece at a time.
    const auto rows_of = [&](const std::vector<int>& numbers) {
      return [&, at = std::size_t{0}](std::string& piece) mutable {
        for (; at < numbers.size() && piece.size() < kCopyPiece; ++at) {
          const int number = numbers[at];
          AppendSaleCopyLine(piece, till.id,
                             DecodeSaleRow(number, snapshot.Record(number),
                                           digests[static_cast<std::size_t>(number)]));
        }
        return at < numbers.size();
      };
    };
    const std::string columns(kSentColumns);
    if (!added.empty()) {
      database.CopyIn("COPY tillbok.sales (" + columns + ") FROM STDIN", rows_of(added));
    }
    if (!changed.empty()) {
      database.ExecuteScript(
          "CREATE TEMPORARY TABLE pg_temp.tillbok_incoming ON COMMIT DROP AS SELECT " + columns +
          " FROM tillbok.sales WITH NO DATA");
      database.CopyIn("COPY pg_temp.tillbok_incoming (" + columns + ") FROM STDIN",
                      rows_of(changed));
      // What the rows held is kept before they change.
      database.ExecuteScript(
          "INSERT INTO tillbok.replaced_sales (" + columns +
          ", first_sent, last_sent, missing_since, replaced_at) SELECT " + SentColumnsOf("s.") +
          ", s.first_sent, s.last_sent, s.missing_since, pg_catalog.now() FROM tillbok.sales s "
          "JOIN pg_temp.tillbok_incoming i "
          "ON s.till_id = i.till_id AND s.sale_number = i.sale_number WHERE s.digest <> i.digest");
      database.ExecuteScript("UPDATE tillbok.sales s SET (" + columns + ") = (" +
                             SentColumnsOf("i.") +
                             "), last_sent = pg_catalog.now(), missing_since = NULL "
                             "FROM pg_temp.tillbok_incoming i "
                             "WHERE s.till_id = i.till_id AND s.sale_number = i.sale_number");
    }
    if (!recounted_numbers.empty()) {
      database.Execute(
          "UPDATE tillbok.sales s SET counted = c.counted "
          "FROM ROWS FROM (pg_catalog.unnest($2::integer[]), pg_catalog.unnest($3::boolean[])) "
          "AS c (sale_number, counted) "
          "WHERE s.till_id = $1 AND s.sale_number = c.sale_number",
          {till.id, recounted_numbers + "}", recounted_answers + "}"});
    }
    if (!gone.empty()) {
      database.Execute(
          "UPDATE tillbok.sales SET missing_since = pg_catalog.now() "
          "WHERE till_id = $1 AND sale_number = ANY ($2::integer[])",
          {till.id, gone + "}"});
    }
    database.Execute("UPDATE tillbok.tills SET last_sync = pg_catalog.now() WHERE till_id = $1",
                     {till.id});
  });
  return counts;
}

}  // namespace tillbok
