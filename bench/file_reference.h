#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tillbok {

// What the file benchmarks measure against, and how they report it.

// The reference the file benchmarks measure against: one sequential read of
// the whole file into memory, as fast as the system gives it.
inline void ReadWholeFile(const std::filesystem::path& file, std::vector<char>& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  std::size_t got = 0;
  for (ssize_t n;
       got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(bytes.data());
}

// The benchmark of that reference, "SequentialRead" in each benchmark
// program, over `file`.
inline void ReadWholeFileRepeatedly(benchmark::State& state, const std::filesystem::path& file) {
  std::vector<char> bytes(std::filesystem::file_size(file));
  for (auto _ : state) ReadWholeFile(file, bytes);
}

// The console table, and each benchmark's time in seconds for the ratios
// against one sequential read (a benchmark named "SequentialRead"): its
// median when repeated, else its one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        seconds_[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool Has(const std::string& name) const { return seconds_.count(name) != 0; }
  double Seconds(const std::string& name) const { return seconds_.at(name); }
  // How many sequential reads of the file a benchmark's time is.
  double Ratio(const std::string& name) const {
    return seconds_.at(name) / seconds_.at("SequentialRead");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace tillbok
