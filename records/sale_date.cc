#include "records/sale_date.h"

#include <cstddef>

namespace tillbok {
namespace {

// The number in the `count` decimal digits at `at`; empty unless each is a
// digit.
std::optional<unsigned> DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  unsigned value = 0;
  for (const char c : text.substr(at, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// The date of the digits at `year`, `month` and `day` in `text`, when each
// is all digits and they make a real day.
std::optional<std::chrono::year_month_day> DayOf(std::string_view text, std::size_t year,
                                                 std::size_t month, std::size_t day) {
  const std::optional<unsigned> y = DigitsAt(text, year, 4);
  const std::optional<unsigned> m = DigitsAt(text, month, 2);
  const std::optional<unsigned> d = DigitsAt(text, day, 2);
  if (!y || !m || !d) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*y)),
                                         std::chrono::month(*m), std::chrono::day(*d)};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored) {
  if (stored.size() != 10 || stored[2] != '-' || stored[5] != '-') return std::nullopt;
  return DayOf(stored, 6, 0, 3);
}

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return DayOf(text, 0, 5, 8);
}

std::string IsoDateText(std::chrono::year_month_day date) {
  std::string text = "0000-00-00";
  const auto put = [&](std::size_t end, unsigned value) {
    for (std::size_t i = end; value != 0; value /= 10)
      text[--i] = static_cast<char>('0' + value % 10);
  };
  put(4, static_cast<unsigned>(static_cast<int>(date.year())));
  put(7, static_cast<unsigned>(date.month()));
  put(10, static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace tillbok
