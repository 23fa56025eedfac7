#pragma once

#include <chrono>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tillbok {

// The longest range `tillbok day --print` prints unless --long-range asks
// for more: a year's close, leap day included.
inline constexpr int kLongestPrintedDays = 366;

// What `tillbok day` is asked: a day or a range, and whether to print.
struct DayRequest {
  std::chrono::year_month_day from;
  std::chrono::year_month_day to;
  bool print = false;

  bool operator==(const DayRequest&) const = default;
};

// Words after `tillbok day` used wrongly, with the words that say why.
class DayWordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The request of the words after `tillbok day`: [DATE] or --from DATE
// [--to DATE] (each also as --from=DATE), --print and --long-range, in any
// order, none of them twice; DATE as YYYY-MM-DD or as the screens show it,
// MM-DD-YYYY. No date is `today`; --from without --to runs to `today`. A
// print of more than kLongestPrintedDays needs --long-range, which goes
// only with --print. Throws DayWordError.
DayRequest ParseDayWords(const std::vector<std::string_view>& words,
                         std::chrono::year_month_day today);

}  // namespace tillbok
