// What the register's work over a full SALES.REC costs against one sequential
// read of the whole file in the same run: FindFreeSale over 9,998 stored
// sales (goal: under 2 times), and the name and the date search scanning
// them all to the one match at the end (goal: within 2 times, with the
// program's screens and the match shown). Also the time of a whole new save
// at that size (the four files each flushed to disk). The ratios are
// printed after the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/file_reference.h"
#include "console/scripted_device.h"
#include "records/save_sale.h"
#include "shell/run_program.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

constexpr int kStoredSales = 9998;

// A program over a folder holding 9,998 stored sales.
struct FullDay {
  FullDay() {
    std::string sales;
    for (int i = 0; i < kStoredSales; ++i) sales += SampleSaleBytes();
    WriteBytes(sales_file(), sales);
  }
  std::filesystem::path sales_file() const { return test.dir.path() / "SALES.REC"; }
  TestProgram test;
};

// The same with the screen images beside the files and the last sale a
// customer of its own, on a date of its own.
struct FullDayShop : FullDay {
  FullDayShop() {
    for (const auto& image : std::filesystem::directory_iterator(TILLBOK_SCREENS_DIR)) {
      std::filesystem::copy_file(image.path(), test.dir.path() / image.path().filename());
    }
    SalesRecord last = SampleSale();
    last.CustomerName = "LAST CUSTOMER";
    last.SaleDate = "01-01-2031";
    std::string sales = ReadBytes(sales_file());
    sales.replace(sales.size() - kSalesRecordLength, kSalesRecordLength, EncodeSale(last));
    WriteBytes(sales_file(), sales);
  }
};

// Runs the register with `keys` until it waits for more.
void RunUntilItWaits(const std::filesystem::path& shop, const std::string& keys) {
  ScriptedDevice device(std::move(Script().Type(keys)));
  try {
    RunProgram(device, shop);
  } catch (const ScriptEnded&) {
  }
}

// Each search to the match at the last sale, and to one at the first: the
// difference is the scan over the 9,998 sales between.
void NameScanToTheLast(benchmark::State& state) {
  FullDayShop day;
  for (auto _ : state) RunUntilItWaits(day.test.dir.path(), "122LAST CUSTOMER\r");
}
BENCHMARK(NameScanToTheLast)->Unit(benchmark::kMicrosecond);

void NameScanToTheFirst(benchmark::State& state) {
  FullDayShop day;
  const std::string first(SampleSale().CustomerName.substr(0, 20));
  for (auto _ : state) RunUntilItWaits(day.test.dir.path(), "122" + first + "\r");
}
BENCHMARK(NameScanToTheFirst)->Unit(benchmark::kMicrosecond);

void DateScanToTheLast(benchmark::State& state) {
  FullDayShop day;
  for (auto _ : state) RunUntilItWaits(day.test.dir.path(), "123Y\r2031\r");
}
BENCHMARK(DateScanToTheLast)->Unit(benchmark::kMicrosecond);

void DateScanToTheFirst(benchmark::State& state) {
  FullDayShop day;
  const std::string year = SampleSale().SaleDate.substr(6, 4);
  for (auto _ : state) RunUntilItWaits(day.test.dir.path(), "123Y\r" + year + "\r");
}
BENCHMARK(DateScanToTheFirst)->Unit(benchmark::kMicrosecond);

void SequentialRead(benchmark::State& state) {
  FullDay day;
  ReadWholeFileRepeatedly(state, day.sales_file());
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMicrosecond);

void FindFreeSaleOverAFullDay(benchmark::State& state) {
  FullDay day;
  for (auto _ : state) benchmark::DoNotOptimize(FindFreeSale(day.test.program));
}
BENCHMARK(FindFreeSaleOverAFullDay)->Unit(benchmark::kMicrosecond);

void WholeNewSave(benchmark::State& state) {
  FullDay day;
  Program& program = day.test.program;
  program.state.EntryForm = SampleSale();
  for (auto _ : state) {
    SaveSale(program, false);
    state.PauseTiming();
    std::filesystem::resize_file(day.sales_file(), kStoredSales * std::uintmax_t{647});
    state.ResumeTiming();
  }
}
BENCHMARK(WholeNewSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tillbok

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tillbok::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("FindFreeSale / one sequential read of SALES.REC: %.2f (goal: under 2)\n",
              reporter.Ratio("FindFreeSaleOverAFullDay"));
  const double read = reporter.Seconds("SequentialRead");
  for (const char* scan : {"NameScan", "DateScan"}) {
    const std::string name = scan;
    std::printf(
        "%s over 9,998 sales / one sequential read: %.2f (goal: within 2)\n", scan,
        (reporter.Seconds(name + "ToTheLast") - reporter.Seconds(name + "ToTheFirst")) / read);
  }
  benchmark::Shutdown();
}
