/*
 * Tests the parsers of stored and command-line dates, with IsoDateText turning accepted dates back
 * into text for comparison. Tables cover chosen real and impossible days, and a long run of
 * generated strings checks ParseSaleDate against an expectation built separately from std::stoi
 * and the calendar's ok().
 */
#include "records/sale_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

namespace tillbok {
namespace {

TEST(SaleDateTest, StoredDatesThatAreRealDays) {
  // The leap day is real in 2000, which 400 divides, but not in 1900. Year 0999 shows that leading
  // zeros survive, and the last row fails only by its eleventh character.
  static const struct {
    const char* stored;
    const char* iso;  // nullptr: not a real day
  } kCases[] = {
      {"12-23-2026", "2026-12-23"}, {"01-01-0999", "0999-01-01"}, {"02-29-2024", "2024-02-29"},
      {"02-29-2000", "2000-02-29"}, {"02-29-2026", nullptr},      {"02-29-1900", nullptr},
      {"04-31-2026", nullptr},      {"13-01-2026", nullptr},      {"00-10-2026", nullptr},
      {"12-00-2026", nullptr},      {"1-2-2026  ", nullptr},      {"12/23/2026", nullptr},
      {"2026-12-23", nullptr},      {"          ", nullptr},      {"1A-23-2026", nullptr},
      {"12-23-2026 ", nullptr},
  };
  for (const auto& c : kCases) {
    const auto date = ParseSaleDate(c.stored);
    if (c.iso == nullptr) {
      EXPECT_FALSE(date.has_value()) << c.stored;
    } else {
      ASSERT_TRUE(date.has_value()) << c.stored;
      EXPECT_EQ(IsoDateText(*date), c.iso) << c.stored;
    }
  }
}

// Dates made of digits, dashes and the bytes next to them (past ASCII
// too), against the calendar's own test of a day.
TEST(SaleDateTest, EveryByteOfAStoredDateIsTested) {
  // The length of 18 is given because the text holds a zero byte; without it the string would stop
  // there and lose that byte and the blank.
  static const std::string kNearDigits("0123456789/:-\xB0\xB9\xAD\x00 ", 18);
  // A fixed seed gives the same strings on each run, so a failure can be repeated.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::size_t> near(0, kNearDigits.size() - 1);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> odd_place(0, 12);
  for (int i = 0; i < 200000; ++i) {
    std::string stored = "00-00-0000";
    for (const int at : {0, 1, 3, 4, 6, 7, 8, 9})
      stored[at] = static_cast<char>('0' + digit(random));
    // Limits the month's first digit to 0 or 1 and the day's to 0 to 3, so that many strings are
    // real days.
    stored[0] = static_cast<char>('0' + digit(random) % 2);
    stored[3] = static_cast<char>('0' + digit(random) % 4);
    // Places 10 to 12 lie past the end and change nothing, leaving about 3 strings in 13
    // unspoiled.
    if (const int at = odd_place(random); at < 10) stored[at] = kNearDigits[near(random)];
    bool digits = true;
    for (const int at : {0, 1, 3, 4, 6, 7, 8, 9}) digits &= stored[at] >= '0' && stored[at] <= '9';
    std::optional<std::chrono::year_month_day> expected;
    // std::stoi would read "1A" as 1, so it is used only once each place is known to be a digit.
    if (digits && stored[2] == '-' && stored[5] == '-') {
      const int month = std::stoi(stored.substr(0, 2));
      const int day = std::stoi(stored.substr(3, 2));
      const int year = std::stoi(stored.substr(6, 4));
      const std::chrono::year_month_day date{std::chrono::year(year),
                                             std::chrono::month(static_cast<unsigned>(month)),
                                             std::chrono::day(static_cast<unsigned>(day))};
      if (date.ok()) expected = date;
    }
    ASSERT_EQ(ParseSaleDate(stored), expected) << stored;
  }
}

TEST(SaleDateTest, CommandLineDates) {
  static const struct {
    const char* text;
    bool real;
  } kCases[] = {
      {"2026-12-23", true}, {"2024-02-29", true},  {"2026-02-29", false}, {"2026-2-3", false},
      {"26-12-23", false},  {"12-23-2026", false}, {"2026/12/23", false}, {"", false},
  };
  for (const auto& c : kCases) {
    const auto date = ParseIsoDate(c.text);
    EXPECT_EQ(date.has_value(), c.real) << c.text;
    if (date) {
      // Accepted text must come back unchanged, which would expose swapped or misplaced fields.
      EXPECT_EQ(IsoDateText(*date), c.text);
    }
  }
}

}  // namespace
}  // namespace tillbok
