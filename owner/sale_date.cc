#include "owner/sale_date.h"

namespace tillbok {
namespace {

// The number in `count` decimal digits at `start`, or -1 when one is not a digit.
int DigitsAt(std::string_view text, std::size_t start, std::size_t count) {
  int value = 0;
  for (std::size_t i = start; i < start + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<std::chrono::year_month_day> Day(int year, int month, int day) {
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored) {
  if (stored.size() != 10 || stored[2] != '-' || stored[5] != '-') return std::nullopt;
  return Day(DigitsAt(stored, 6, 4), DigitsAt(stored, 0, 2), DigitsAt(stored, 3, 2));
}

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return Day(DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2));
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
