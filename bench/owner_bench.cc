// What the owner's tools cost on a full file of 9,999 sales, in one run.
//
// The export as the owner runs it: `tillbok export FILE` started as a
// process in the shop folder, to its end (the file flushed to disk and
// renamed into place), against sqlite3 writing the same rows as CSV from a
// database of them (`.mode csv`, `.once`), started the same way (goal: well
// under 100 ms, and no slower than sqlite3). Check (every record file
// compared) against one sequential read of the whole SALES.REC (goal:
// within 3 times); the export into memory, the library's own part of the
// command, is shown beside it without a goal. The ratios are printed after
// the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/file_reference.h"
#include "owner/sales_csv.h"
#include "owner/shop_check.h"
#include "program/sales_record.h"
#include "store/file_access.h"
#include "tests/owner_shop_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace tillbok {
namespace {

constexpr int kStoredSales = kHighestSale;

// A shop folder holding 9,999 sales, every other one exempt, with running
// totals files that agree with them.
struct FullFile {
  FullFile() {
    std::string sales;
    double total = 0;
    double tax = 0;
    double exempt = 0;
    for (int number = 1; number <= kStoredSales; ++number) {
      SalesRecord sale = SampleSale();
      if (number % 2 == 0) {
        sale.SalesTax = 0;
        sale.GrandTotal = sale.SubTotal;
        exempt += sale.SubTotal;
      }
      total += sale.GrandTotal;
      tax += sale.SalesTax;
      sales += EncodeSale(sale);
    }
    WriteBytes(sales_file(), sales);
    WriteBytes(dir.path() / "DAYTOTAL.REC", DayTotalsRecord(total, kStoredSales, tax));
    WriteBytes(dir.path() / "EXEMPT1.REC", ExemptRecord(exempt));
    WriteBytes(dir.path() / "LASTDOLL.REC", LastSavedRecord(SampleSale().GrandTotal, kStoredSales));
    folder = OpenFolder(dir.path(), true);
  }
  std::filesystem::path sales_file() const { return dir.path() / "SALES.REC"; }
  TempDir dir;
  FileHandle folder;
};

// Runs `arguments` (the program looked up in PATH) in `folder`, its output
// and notes thrown away; true when it ends with status 0.
bool RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SequentialRead(benchmark::State& state) {
  FullFile file;
  ReadWholeFileRepeatedly(state, file.sales_file());
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMicrosecond);

// The command's own work, into memory.
void ExportIntoMemory(benchmark::State& state) {
  FullFile file;
  std::string csv;
  for (auto _ : state) {
    csv.clear();
    const ExportDone done =
        ExportSales(file.folder.get(), {}, [&](std::string_view piece) { csv += piece; });
    if (done.sales != kStoredSales) state.SkipWithError("not every sale exported");
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["csv_bytes"] = static_cast<double>(csv.size());
}
BENCHMARK(ExportIntoMemory)->Unit(benchmark::kMicrosecond);

// The whole command, as the owner types it.
void ExportCommand(benchmark::State& state) {
  FullFile file;
  TempDir out;
  const std::string target = (out.path() / "sales.csv").string();
  for (auto _ : state) {
    if (!RunProgram({TILLBOK_PROGRAM, "export", target}, file.dir.path())) {
      state.SkipWithError("tillbok export failed");
    }
  }
  state.counters["csv_bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(ExportCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// sqlite3 writing the same rows as CSV, header and all: the command's own
// CSV taken into a table of texts, then written out again.
void Sqlite3Csv(benchmark::State& state) {
  FullFile file;
  TempDir out;
  const std::string csv = (out.path() / "sales.csv").string();
  const std::string database = (out.path() / "sales.db").string();
  if (!RunProgram({TILLBOK_PROGRAM, "export", csv}, file.dir.path()) ||
      !RunProgram({"sqlite3", database, ".mode csv", ".import " + csv + " sales"}, out.path())) {
    state.SkipWithError("no sqlite3 to measure against (apt-get install sqlite3)");
    return;
  }
  const std::string target = (out.path() / "again.csv").string();
  for (auto _ : state) {
    if (!RunProgram({"sqlite3", database, ".headers on", ".mode csv", ".once " + target,
                     "select * from sales"},
                    out.path())) {
      state.SkipWithError("sqlite3 failed");
    }
  }
  state.counters["csv_bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(Sqlite3Csv)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckEveryFile(benchmark::State& state) {
  FullFile file;
  for (auto _ : state) {
    const std::vector<std::string> lines = CheckShop(file.folder.get());
    if (!lines.empty()) state.SkipWithError(lines.front().c_str());
  }
}
BENCHMARK(CheckEveryFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tillbok

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tillbok::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Has("ExportCommand") && reporter.Has("Sqlite3Csv") &&
      reporter.Seconds("Sqlite3Csv") > 0) {
    std::printf("ExportCommand: %.1f ms (goal: well under 100 ms)\n",
                reporter.Seconds("ExportCommand") * 1e3);
    std::printf("ExportCommand / sqlite3 writing the same rows: %.2f (goal: at most 1)\n",
                reporter.Seconds("ExportCommand") / reporter.Seconds("Sqlite3Csv"));
  }
  if (reporter.Has("SequentialRead")) {
    static const struct {
      const char* name;
      const char* goal;
    } kRatios[] = {
        {"ExportIntoMemory", "no goal"},
        {"CheckEveryFile", "goal: within 3"},
    };
    for (const auto& ratio : kRatios) {
      if (!reporter.Has(ratio.name)) continue;
      std::printf("%s / one sequential read of SALES.REC: %.1f (%s)\n", ratio.name,
                  reporter.Ratio(ratio.name), ratio.goal);
    }
  }
  benchmark::Shutdown();
}
