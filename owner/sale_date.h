#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tillbok {

// A day as the number YYYYMMDD, which orders as the days do; 0 is no day.
using DayNumber = std::uint32_t;

inline constexpr std::size_t kIsoDateLength = 10;

namespace sale_date_detail {

// By hand rather than year_month_day::ok(): an export tests every sale's.
inline bool IsRealDay(unsigned year, unsigned month, unsigned day) {
  static constexpr std::array<unsigned, 12> kMonthDays{31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The number in the decimal digits `text[at...]`, or more than any such
// number when one of them is not a digit.
template <std::size_t kCount>
unsigned DigitsAt(const char* text, std::size_t at) {
  unsigned value = 0;
  bool digits = true;
  for (std::size_t i = at; i < at + kCount; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    digits &= digit < 10;
    value = value * 10 + digit;
  }
  return digits ? value : 100000;
}

}  // namespace sale_date_detail

// A SaleDate as stored, "MM-DD-YYYY" in the 10 bytes at `stored`, as its
// DayNumber when it is a real day of the calendar; 0 for any other text
// (blanks, a typing slip, "02-30-2026"). Inline, and its bytes tested eight
// at a time: an export tests every sale's.
inline DayNumber StoredDayNumber(const char* stored) {
  std::uint64_t head;  // "MM-DD-YY", the first byte lowest
  std::memcpy(&head, stored, sizeof head);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = kOnes * 0x80;
  constexpr std::uint64_t kDigitBytes = 0xFFFF00FFFF00FFFF;  // bytes 0, 1, 3, 4, 6, 7
  constexpr std::uint64_t kDashes = 0x00002D00002D0000;      // bytes 2 and 5
  // Per byte, in its high bit, without carries between bytes: below 0x80,
  // at least '0', above '9'.
  const std::uint64_t ascii = ~head;
  const std::uint64_t from_zero = (head | kHighBits) - kOnes * '0';
  const std::uint64_t past_nine = (head & ~kHighBits) + kOnes * (0x7F - '9');
  const bool digits =
      (ascii & from_zero & ~past_nine & kDigitBytes & kHighBits) == (kDigitBytes & kHighBits);
  if (!digits || (head & ~kDigitBytes) != kDashes) return 0;
  const auto digit = [&](int byte) {
    return static_cast<unsigned>((head >> (8 * byte)) & 0xFF) - unsigned{'0'};
  };
  const unsigned month = digit(0) * 10 + digit(1);
  const unsigned day = digit(3) * 10 + digit(4);
  const unsigned year_end = sale_date_detail::DigitsAt<2>(stored, 8);
  const unsigned year = (digit(6) * 10 + digit(7)) * 100 + year_end;
  if (year_end > 99 || !sale_date_detail::IsRealDay(year, month, day)) return 0;
  return year * 10000 + month * 100 + day;
}

// The stored SaleDate of a real day as "YYYY-MM-DD", from its own digits;
// returns the end.
inline char* PutIsoDateOfStored(char* out, const char* stored) {
  std::memcpy(out, stored + 6, 4);
  out[4] = '-';
  std::memcpy(out + 5, stored, 2);
  out[7] = '-';
  std::memcpy(out + 8, stored + 3, 2);
  return out + kIsoDateLength;
}

// The same from a stored text of any length, as a date.
std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored);

// "YYYY-MM-DD" as given on the command line; empty unless it is a real day.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

DayNumber DayNumberOf(std::chrono::year_month_day date);

// The day as "YYYY-MM-DD". Needs a year of 0 to 9999.
std::string IsoDateText(std::chrono::year_month_day date);

}  // namespace tillbok
