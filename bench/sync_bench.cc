// What the head office's sync costs, in one run against a throwaway
// PostgreSQL server (tests/postgres_server.h).
//
// The first sync of a folder of 9,999 sales as the whole command: the sync
// program started as a process in the folder, to its end, the till's rows
// removed (TRUNCATE) before each round, against the floor: psql started the
// same way, taking the export's CSV of the same sales (`tillbok export`)
// (/usr/bin/psql) into a table of its columns, typed as tillbok.sales types
// them, with the sale as its key and an index on the date as tillbok.sales
// has, by `\copy ... (FORMAT csv, HEADER)`, on the
// same server in the same rounds, emptied the same way (goal: within 2
// times). The rounds alternate which goes first. Beside it, without a goal:
// the same sync into a new database each round (its tables made and the
// till entered too), the floor into a table with no keys, and the floor
// through the version's own psql, without Debian's wrapper.
//
// Where the first sync's time goes, measured in this process on the same
// folder and server: the snapshot of SALES.REC, the rows decoded (digest
// included), their COPY text, and that text's COPY into tillbok.sales and
// into a table of the same columns with no key or index.
//
// The watch: a watch started on 9,949 of the sales, then 50 new sales saved
// one after another through the register's RecordFile::WriteRecord; each
// timed from just before its write to the first read on a second connection
// (polled in a tight loop) that finds its row committed (goal: within 2 s).
//
// Arguments: the rounds of the first sync (7) and the saves (50). Exits 0
// when both goals are met.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/scripted_device.h"
#include "program/program.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "store/file_access.h"
#include "store/till_identity.h"
#include "sync/pg_connection.h"
#include "sync/sale_copy.h"
#include "sync/sale_row.h"
#include "sync/sales_snapshot.h"
#include "tests/postgres_server.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/sync_fixture.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace tillbok {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWatchedSales = kHighestSale - 50;

// Runs `arguments` (the program by its full path) in `folder`, its output
// thrown away. Exits the measurement when it does not end with status 0:
// a figure of a failed command means nothing.
void RunProgram(const std::vector<std::string>& arguments, const fs::path& folder) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
    std::exit(2);
  }
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string FirstField(const PostgresServer& server, const std::string& database,
                       const std::string& sql) {
  const PostgresServer::Rows rows = server.Query(database, sql);
  return rows.empty() ? "" : rows[0].at(0).value_or("");
}

// psql as the user types it: Debian's wrapper, a Perl script that picks the
// cluster's version and runs that version's psql, kPsqlItself here.
constexpr const char* kPsql = "/usr/bin/psql";
constexpr const char* kPsqlItself = "/usr/lib/postgresql/15/bin/psql";

// The export's columns, typed as tillbok.sales types them.
constexpr const char* kExportColumns =
    "sale integer, date date, name text, address text, city text, state text, zip text, "
    "phone text, payment text, card_type text, card_number text, "
    "item1 text, price1 float8, item2 text, price2 float8, item3 text, price3 float8, "
    "item4 text, price4 float8, item5 text, price5 float8, item6 text, price6 float8, "
    "item7 text, price7 float8, subtotal float8, tax float8, total float8, exempt boolean";

struct FirstSyncFigures {
  std::vector<double> sync;
  std::vector<double> sync_new_database;
  std::vector<double> floor;
  std::vector<double> floor_no_keys;
  std::vector<double> floor_direct;
};

FirstSyncFigures MeasureFirstSync(PostgresServer& server, const std::string& database,
                                  const fs::path& shop, const fs::path& csv, int rounds) {
  server.Query(database,
               std::string("CREATE TABLE export_sales (") + kExportColumns +
                   ", PRIMARY KEY (sale)); CREATE INDEX export_sales_by_date ON export_sales "
                   "(date); CREATE TABLE export_sales_no_keys (" +
                   kExportColumns + ")");
  const auto copy_into = [&](const char* table, const char* psql = kPsql) {
    return std::vector<std::string>{
        psql,
        "-X",
        "-q",
        "-v",
        "ON_ERROR_STOP=1",
        database,
        "-c",
        std::string("\\copy ") + table + " FROM '" + csv.string() + "' (FORMAT csv, HEADER)"};
  };
  const auto expect_all = [&](const std::string& in, const std::string& table) {
    const std::string count = FirstField(server, in, "SELECT count(*) FROM " + table);
    if (count != std::to_string(kHighestSale)) {
      std::fprintf(stderr, "%s holds %s rows, not %d\n", table.c_str(), count.c_str(),
                   kHighestSale);
      std::exit(2);
    }
  };

  FirstSyncFigures figures;
  for (int round = 0; round < rounds; ++round) {
    const auto sync = [&] {
      server.Query(database, "TRUNCATE tillbok.sales, tillbok.replaced_sales; CHECKPOINT");
      figures.sync.push_back(SecondsOf([&] { RunProgram({TILLBOK_SYNC_BINARY, database}, shop); }));
      expect_all(database, "tillbok.sales");
    };
    const auto floor = [&] {
      server.Query(database, "TRUNCATE export_sales; CHECKPOINT");
      figures.floor.push_back(SecondsOf([&] { RunProgram(copy_into("export_sales"), shop); }));
      expect_all(database, "export_sales");
    };
    if (round % 2 == 0) {
      sync();
      floor();
    } else {
      floor();
      sync();
    }
    server.Query(database, "TRUNCATE export_sales_no_keys; CHECKPOINT");
    figures.floor_no_keys.push_back(
        SecondsOf([&] { RunProgram(copy_into("export_sales_no_keys"), shop); }));
    expect_all(database, "export_sales_no_keys");
    if (::access(kPsqlItself, X_OK) == 0) {
      server.Query(database, "TRUNCATE export_sales; CHECKPOINT");
      figures.floor_direct.push_back(
          SecondsOf([&] { RunProgram(copy_into("export_sales", kPsqlItself), shop); }));
      expect_all(database, "export_sales");
    }
    const std::string fresh = server.NewDatabase("first_" + std::to_string(round));
    server.Query(database, "CHECKPOINT");
    figures.sync_new_database.push_back(SecondsOf([&] {
      RunProgram({TILLBOK_SYNC_BINARY, fresh}, shop);
    }));
    expect_all(fresh, "tillbok.sales");
  }
  return figures;
}

struct Phases {
  std::vector<double> snapshot;
  std::vector<double> decode;
  std::vector<double> copy_text;
  std::vector<double> copy;
  std::vector<double> copy_bare;
};

Phases MeasurePhases(PostgresServer& server, const std::string& database, const fs::path& shop,
                     int rounds) {
  const TillIdentity till = DecodeTillIdentity(ReadBytes(shop / kTillFile.name)).value();
  const FileHandle folder = OpenFolder(shop, true);
  const std::string columns(kSentColumns);
  server.Query(database, "CREATE TABLE public.sales_bare (LIKE tillbok.sales INCLUDING DEFAULTS)");
  PgConnection connection(database);
  Phases phases;
  for (int round = 0; round < rounds; ++round) {
    SalesSnapshot snapshot;
    phases.snapshot.push_back(SecondsOf([&] { snapshot = ReadSalesSnapshot(folder.get()); }));
    std::vector<SaleRow> rows;
    phases.decode.push_back(SecondsOf([&] {
      RecordDigester digester(till.key);
      for (int number = 1; number <= snapshot.records(); ++number) {
        const std::string_view record = snapshot.Record(number);
        rows.push_back(DecodeSaleRow(number, record, digester.Of(record)));
      }
    }));
    std::string text;
    phases.copy_text.push_back(SecondsOf([&] {
      for (const SaleRow& row : rows) AppendSaleCopyLine(text, till.id, row);
    }));
    const auto copy = [&](const std::string& table) {
      connection.ExecuteScript("TRUNCATE " + table + "; CHECKPOINT");
      return SecondsOf([&] {
        connection.ExecuteScript("BEGIN");
        connection.CopyIn("COPY " + table + " (" + columns + ") FROM STDIN", text);
        connection.ExecuteScript("COMMIT");
      });
    };
    phases.copy.push_back(copy("tillbok.sales"));
    phases.copy_bare.push_back(copy("public.sales_bare"));
  }
  return phases;
}

// Sale `number` written through the register's own record file, as a save
// does; the time runs from just before the write.
Clock::time_point StoreSale(const fs::path& shop, int number) {
  ScriptedDevice device(OneLateKey());
  Program program(device, shop);
  RecordFile file(program.console, kSalesFile);
  file.SetBuffer(EncodeSale(StoredSale("Watched " + std::to_string(number), 5)));
  const Clock::time_point start = Clock::now();
  file.WriteRecord(number);
  return start;
}

// Each save's time to its row committed, in seconds; nothing for a save
// not seen within 20 s.
std::vector<std::optional<double>> MeasureWatch(const std::string& database, const fs::path& shop,
                                                int saves) {
  WriteBytes(shop / kSalesFile.name,
             ReadBytes(shop / kSalesFile.name)
                 .substr(0, static_cast<std::size_t>(kWatchedSales) * kSalesRecordLength));
  PgConnection reading(database);
  reading.ExecuteScript("TRUNCATE tillbok.sales, tillbok.replaced_sales");
  const std::string till = reading.Execute("SELECT till_id FROM tillbok.tills").at(0).at(0).value();
  const auto committed = [&](int number) {
    return !reading
                .Execute("SELECT 1 FROM tillbok.sales WHERE till_id = $1 AND sale_number = $2",
                         {till, std::to_string(number)})
                .empty();
  };

  std::string texts[] = {TILLBOK_SYNC_BINARY, database, "--watch"};
  char* argv[] = {texts[0].data(), texts[1].data(), texts[2].data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, shop.c_str());
  pid_t watch = 0;
  const int failed = posix_spawn(&watch, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::fprintf(stderr, "the watch cannot start\n");
    std::exit(2);
  }
  std::vector<std::optional<double>> seconds;
  const auto wait_for = [&](int number, Clock::time_point start) -> std::optional<double> {
    while (!committed(number)) {
      if (Clock::now() - start > std::chrono::seconds(20)) return std::nullopt;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  if (wait_for(kWatchedSales, Clock::now())) {
    for (int k = 1; k <= saves; ++k) {
      // A pause between saves, so that each finds the watch waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int number = kWatchedSales + k;
      seconds.push_back(wait_for(number, StoreSale(shop, number)));
    }
  } else {
    std::fprintf(stderr, "the watch's first sync was not seen within 20 s\n");
  }
  ::kill(watch, SIGTERM);
  int status = 0;
  while (::waitpid(watch, &status, 0) < 0 && errno == EINTR) {
  }
  return seconds;
}

}  // namespace
}  // namespace tillbok

int main(int argc, char** argv) {
  using namespace tillbok;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

  PostgresServer server;
  const std::string database = server.NewDatabase("head_office");
  TempDir folders;
  const fs::path shop = folders.path() / "till";
  fs::create_directory(shop);
  WriteBytes(shop / kSalesFile.name, ManySales(kHighestSale));
  const fs::path csv = folders.path() / "sales.csv";
  RunProgram({TILLBOK_PROGRAM, "export", csv.string()}, shop);
  // The till named and the tables made, outside the rounds.
  RunProgram({TILLBOK_SYNC_BINARY, database, "--till", "Front"}, shop);

  const FirstSyncFigures first = MeasureFirstSync(server, database, shop, csv, rounds);
  std::printf("first sync of %d sales, %d rounds (ms):\n", kHighestSale, rounds);
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const auto r = static_cast<std::size_t>(round);
    ratios.push_back(first.sync[r] / first.floor[r]);
    std::printf("  round %d: sync %.1f, floor %.1f, ratio %.2f; new database %.1f, no keys %.1f\n",
                round + 1, first.sync[r] * 1e3, first.floor[r] * 1e3, ratios.back(),
                first.sync_new_database[r] * 1e3, first.floor_no_keys[r] * 1e3);
  }
  const double ratio = Median(first.sync) / Median(first.floor);
  std::printf(
      "  median: sync %.1f ms, floor (psql \\copy) %.1f ms; ratio %.2f (rounds %.2f to "
      "%.2f)  goal: within 2\n",
      Median(first.sync) * 1e3, Median(first.floor) * 1e3, ratio,
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  std::printf(
      "  median: into a new database %.1f ms (%.2f of the floor); floor with no keys "
      "%.1f ms  no goal\n",
      Median(first.sync_new_database) * 1e3, Median(first.sync_new_database) / Median(first.floor),
      Median(first.floor_no_keys) * 1e3);
  if (!first.floor_direct.empty()) {
    std::printf("  median: the floor through %s itself %.1f ms (the sync %.2f of it)  no goal\n",
                kPsqlItself, Median(first.floor_direct) * 1e3,
                Median(first.sync) / Median(first.floor_direct));
  }

  const Phases phases = MeasurePhases(server, database, shop, rounds);
  std::printf("the first sync's parts, in this process (median ms of %d rounds):\n", rounds);
  std::printf(
      "  snapshot %.1f, rows decoded %.1f, COPY text %.1f, COPY and commit %.1f "
      "(into a table of its columns with no key or index %.1f)\n",
      Median(phases.snapshot) * 1e3, Median(phases.decode) * 1e3, Median(phases.copy_text) * 1e3,
      Median(phases.copy) * 1e3, Median(phases.copy_bare) * 1e3);

  const std::vector<std::optional<double>> watched = MeasureWatch(database, shop, saves);
  std::vector<double> seen;
  for (const auto& seconds : watched) {
    if (seconds) seen.push_back(*seconds);
  }
  const bool all_seen = !watched.empty() && seen.size() == watched.size();
  std::printf("watch, a save to its row committed, %zu saves: ", watched.size());
  if (seen.empty()) {
    std::printf("none seen within 20 s\n");
  } else {
    std::printf("median %.1f ms, worst %.1f ms, %zu not seen within 20 s  goal: within 2 s\n",
                Median(seen) * 1e3, *std::max_element(seen.begin(), seen.end()) * 1e3,
                watched.size() - seen.size());
  }
  const bool met = ratio <= 2 && all_seen && *std::max_element(seen.begin(), seen.end()) <= 2.0;
  return met ? 0 : 1;
}
