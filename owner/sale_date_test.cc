/*
 * Runs tables of date texts through the stored month-first parser and the ISO parser, and expects
 * a day only for a text that is a real calendar day in the exact layout. A stored date that parses
 * has to give the same ISO text by two routes, from the parsed day and straight from its digits.
 */
#include "owner/sale_date.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

TEST(SaleDateTest, StoredDatesThatAreRealDays) {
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
      // ASSERT rather than EXPECT, since the next check dereferences the date.
      ASSERT_TRUE(date.has_value()) << c.stored;
      EXPECT_EQ(IsoDateText(*date), c.iso) << c.stored;
      // Filled with question marks, so that a position PutIsoDateOfStored leaves unwritten shows
      // in the comparison.
      std::string from_digits(kIsoDateLength, '?');
      PutIsoDateOfStored(from_digits.data(), c.stored);
      EXPECT_EQ(from_digits, c.iso) << c.stored;
    }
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
    // A text that parses has to print back unchanged.
    if (date) {
      EXPECT_EQ(IsoDateText(*date), c.text);
    }
  }
}

}  // namespace
}  // namespace tillbok
