/*
 * Converts dates between stored text, ISO text, calendar dates and day numbers. Both parsers
 * reduce their text to a checked day number and let one helper split it, so a date they return is
 * a real day.
 */
#include "owner/sale_date.h"

namespace tillbok {
namespace {

// Splits by decimal place: 20260228 gives 2026, 2 and 28. It checks nothing, so callers pass only
// numbers of real days.
std::chrono::year_month_day DateOf(DayNumber number) {
  return std::chrono::year_month_day{std::chrono::year(static_cast<int>(number / 10000)),
                                     std::chrono::month(number / 100 % 100),
                                     std::chrono::day(number % 100)};
}

}  // namespace

std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored) {
  // StoredDayNumber reads 10 bytes without knowing the length, so the size is tested first.
  if (stored.size() != 10) return std::nullopt;
  const DayNumber number = StoredDayNumber(stored.data());
  if (number == 0) return std::nullopt;
  return DateOf(number);
}

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  using sale_date_detail::DigitsAt;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const unsigned year = DigitsAt<4>(text.data(), 0);
  const unsigned month = DigitsAt<2>(text.data(), 5);
  const unsigned day = DigitsAt<2>(text.data(), 8);
  // A field with a non-digit comes back as 100000, which the year test or IsRealDay's month and
  // day limits refuse.
  if (year > 9999 || !sale_date_detail::IsRealDay(year, month, day)) return std::nullopt;
  return DateOf(year * 10000 + month * 100 + day);
}

DayNumber DayNumberOf(std::chrono::year_month_day date) {
  return static_cast<DayNumber>(static_cast<int>(date.year())) * 10000 +
         static_cast<unsigned>(date.month()) * 100 + static_cast<unsigned>(date.day());
}

std::string IsoDateText(std::chrono::year_month_day date) {
  const DayNumber number = DayNumberOf(date);
  std::string text(kIsoDateLength, '0');
  const auto put = [&](std::size_t start, std::size_t count, unsigned value) {
    // Fills from the right, so a short value keeps its leading zeros: month 2 becomes "02".
    for (std::size_t i = start + count; i > start; value /= 10) {
      text[--i] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, 4, number / 10000);
  text[4] = '-';
  put(5, 2, number / 100 % 100);
  text[7] = '-';
  put(8, 2, number % 100);
  return text;
}

}  // namespace tillbok
