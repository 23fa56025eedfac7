// What the owner's tools cost on a full file: export (the CSV of 9,999 sales)
// and check (every record file compared) against one sequential read of the
// whole SALES.REC in the same run (goal: each within 3 times). The export is
// measured into memory as the command does it and on one thread, and as the
// command writes it to a file (the file flushed to disk and renamed into
// place). The ratios are printed after
// the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/file_reference.h"
#include "owner/file_access.h"
#include "owner/sales_csv.h"
#include "owner/shop_check.h"
#include "program/sales_record.h"
#include "tests/owner_shop_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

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

void SequentialRead(benchmark::State& state) {
  FullFile file;
  ReadWholeFileRepeatedly(state, file.sales_file());
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMicrosecond);

void ExportWithThreads(benchmark::State& state, int threads) {
  FullFile file;
  std::string csv;
  for (auto _ : state) {
    csv.clear();
    const ExportDone done = ExportSales(
        file.folder.get(), {}, [&](std::string_view piece) { csv += piece; }, threads);
    if (done.sales != kStoredSales) state.SkipWithError("not every sale exported");
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["csv_bytes"] = static_cast<double>(csv.size());
  state.counters["threads"] = threads;
}

// As the command does it, with ExportThreads() threads.
void ExportIntoMemory(benchmark::State& state) { ExportWithThreads(state, ExportThreads()); }
BENCHMARK(ExportIntoMemory)->Unit(benchmark::kMicrosecond);

// On one thread: what each sale costs.
void ExportOnOneThread(benchmark::State& state) { ExportWithThreads(state, 1); }
BENCHMARK(ExportOnOneThread)->Unit(benchmark::kMicrosecond);

void ExportCommandToAFile(benchmark::State& state) {
  FullFile file;
  TempDir out;
  const std::string target = (out.path() / "sales.csv").string();
  for (auto _ : state) {
    if (RunWords({"export", target}, file.dir.path()).status != 0) state.SkipWithError("failed");
  }
}
BENCHMARK(ExportCommandToAFile)->Unit(benchmark::kMillisecond);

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
  if (reporter.Has("SequentialRead")) {
    static const struct {
      const char* name;
      const char* goal;
    } kRatios[] = {
        {"ExportIntoMemory", "goal: within 3"},
        {"ExportOnOneThread", "no goal"},
        {"ExportCommandToAFile", "with the flush to disk; no goal"},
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
