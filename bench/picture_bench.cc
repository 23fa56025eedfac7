// FormatUsing calls per second: each of the register's number pictures over
// a spread of values (zero, cents, everyday amounts, the field's widest,
// negatives, too wide for the field and far too wide), and the owner's wide
// picture for the export. A screen shows at most about twenty numbers, so
// the goal is modest: above 100,000 calls per second for every picture
// (a screen's numbers in under 0.2 ms). Google Benchmark reports the rate as
// items_per_second.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/picture.h"

namespace tillbok {
namespace {

const std::vector<double>& Values() {
  static const std::vector<double> values = {
      0.0,      0.01,      0.005,       0.07,       1.0,     9.99,
      12.5,     19.95,     100.0,       250.75,     1234.56, 9999.995,
      54321.1,  123456.78, 999999.99,   9999999.99, -0.01,   -12.34,
      -9999.99, 1e7,       123456789.0, 1e15,       1e22,    0.0725,
      0.06,     0.1,       0.999,       1.0 / 3,    2.0 / 3, 3.14159265358979,
  };
  return values;
}

void FormatPicture(benchmark::State& state, std::string_view picture) {
  const std::vector<double>& values = Values();
  std::size_t at = 0;
  for (auto _ : state) {
    std::string text = FormatUsing(picture, values[at]);
    benchmark::DoNotOptimize(text);
    if (++at == values.size()) at = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(FormatPicture, amount, std::string_view("$#,###,###.##"));
BENCHMARK_CAPTURE(FormatPicture, amount_plain, std::string_view("#,###,###.##"));
BENCHMARK_CAPTURE(FormatPicture, tax, std::string_view("$###,###.##"));
BENCHMARK_CAPTURE(FormatPicture, tax_plain, std::string_view("###,###.##"));
BENCHMARK_CAPTURE(FormatPicture, rate, std::string_view(".###"));

void FormatWide(benchmark::State& state) {
  static const std::string picture = std::string(320, '#') + ".##";
  FormatPicture(state, picture);
}
BENCHMARK(FormatWide);

}  // namespace
}  // namespace tillbok

BENCHMARK_MAIN();
