#include "owner/sale_date.h"

#include <array>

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

// By hand rather than year_month_day::ok(): an export tests every sale's.
std::optional<std::chrono::year_month_day> Day(int year, int month, int day) {
  static constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return std::chrono::year_month_day{std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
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

char* PutIsoDate(char* out, std::chrono::year_month_day date) {
  const auto put = [&](std::size_t start, std::size_t count, unsigned value) {
    for (std::size_t i = start + count; i > start; value /= 10) {
      out[--i] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, 4, static_cast<unsigned>(static_cast<int>(date.year())));
  out[4] = '-';
  put(5, 2, static_cast<unsigned>(date.month()));
  out[7] = '-';
  put(8, 2, static_cast<unsigned>(date.day()));
  return out + kIsoDateLength;
}

std::string IsoDateText(std::chrono::year_month_day date) {
  std::string text(kIsoDateLength, '0');
  PutIsoDate(text.data(), date);
  return text;
}

}  // namespace tillbok
