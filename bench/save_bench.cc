// What a new save costs on a full day's file: FindFreeSale over 9,998 stored
// sales against one sequential read of the whole SALES.REC in the same run
// (goal: under 2 times), and a whole new save at that size (the four files
// each flushed to disk). The ratio is printed after the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "records/save_sale.h"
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

void SequentialRead(benchmark::State& state) {
  FullDay day;
  std::vector<char> bytes(std::filesystem::file_size(day.sales_file()));
  for (auto _ : state) {
    const int fd = ::open(day.sales_file().c_str(), O_RDONLY);
    std::size_t got = 0;
    for (ssize_t n;
         got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
      got += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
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

// The console table, and the times kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double Ratio() const {
    return seconds_.at("FindFreeSaleOverAFullDay") / seconds_.at("SequentialRead");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace tillbok

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tillbok::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("FindFreeSale / one sequential read of SALES.REC: %.2f (goal: under 2)\n",
              reporter.Ratio());
  benchmark::Shutdown();
}
