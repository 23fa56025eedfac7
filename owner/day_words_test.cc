/*
 * Runs ParseDayWords over two tables with today fixed at 10 March 2026. The first pairs words with
 * the request they must give, the second pairs words with the exact text of the DayWordError they
 * must raise. Changing a message in the parser therefore means changing its row here.
 */
#include "owner/day_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tillbok {
namespace {

using std::chrono::year_month_day;

// A day of March 2026, the month most rows use. The cast is needed because std::chrono::day is
// built from an unsigned number.
constexpr year_month_day Day(int day) {
  return {std::chrono::year(2026), std::chrono::month(3), std::chrono::day(unsigned(day))};
}

TEST(ParseDayWordsTest, ADayARangeOrToday) {
  const year_month_day today = Day(10);
  // No 29 February falls between this date and today, so the two are 365 days apart and the range
  // counts 366 with both ends.
  const year_month_day year_ago = std::chrono::year(2025) / 3 / 10;
  // The views in `words` point at string literals, which outlive the table.
  static const struct {
    std::vector<std::string_view> words;
    DayRequest request;
  } kCases[] = {
      {{}, {Day(10), Day(10), false}},
      {{"2026-03-02"}, {Day(2), Day(2), false}},
      // As the screens and receipts show a date.
      {{"03-02-2026"}, {Day(2), Day(2), false}},
      {{"--print", "2026-03-02"}, {Day(2), Day(2), true}},
      {{"--from", "2026-03-02", "--to", "2026-03-05"}, {Day(2), Day(5), false}},
      {{"--from=03-02-2026", "--to", "03-05-2026"}, {Day(2), Day(5), false}},
      {{"--to=2026-03-05", "--from=2026-03-02", "--print"}, {Day(2), Day(5), true}},
      {{"--from", "2026-03-02"}, {Day(2), Day(10), false}},
      {{"--from", "2026-03-10"}, {Day(10), Day(10), false}},
      // 366 days print; more only when asked for, and any range shows.
      {{"--print", "--from", "2025-03-10"}, {year_ago, Day(10), true}},
      {{"--from", "2025-03-09", "--print", "--long-range"},
       {std::chrono::year(2025) / 3 / 9, Day(10), true}},
      {{"--from", "0001-01-01", "--to", "9999-12-31"},
       {std::chrono::year(1) / 1 / 1, std::chrono::year(9999) / 12 / 31, false}},
  };
  // Every row fails at the same source line, so the words are printed to tell which one it was.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseDayWords(c.words, today), c.request) << testing::PrintToString(c.words);
  }

  // The two limits meet at one day: from 2025-03-10 a print is taken above, while from 2025-03-09
  // it counts 367 and is refused here. The widest row checks that the count holds for 3652059
  // days.
  static const struct {
    std::vector<std::string_view> words;
    const char* message;
  } kRefused[] = {
      {{"3-2-2026"}, "the day needs a date as YYYY-MM-DD or MM-DD-YYYY, not \"3-2-2026\""},
      {{"2026-02-30"}, "the day needs a date as YYYY-MM-DD or MM-DD-YYYY, not \"2026-02-30\""},
      {{"02-30-2026"}, "the day needs a date as YYYY-MM-DD or MM-DD-YYYY, not \"02-30-2026\""},
      {{"2026-03-02", "2026-03-03"}, "takes one day, not two"},
      {{"--from"}, "--from needs a date as YYYY-MM-DD or MM-DD-YYYY"},
      {{"--from=yesterday"}, "--from needs a date as YYYY-MM-DD or MM-DD-YYYY, not \"yesterday\""},
      {{"--from", "2026-03-01", "--from", "2026-03-02"}, "--from is given twice"},
      {{"--from", "2026-03-01", "--to", "2026-03-02", "--to=2026-03-03"}, "--to is given twice"},
      {{"--print", "2026-03-02", "--print"}, "--print is given twice"},
      {{"--print", "--long-range", "--long-range"}, "--long-range is given twice"},
      {{"--to", "2026-03-05"}, "--to needs --from"},
      {{"--from", "2026-03-05", "--to", "2026-03-04"}, "--to is before --from"},
      {{"--from", "2026-03-11"}, "--from is after today"},
      {{"2026-03-02", "--from", "2026-03-01"}, "takes a day or --from and --to, not both"},
      {{"--printer"}, "no option --printer"},
      {{"--print", "--from", "2025-03-09"},
       "--print takes at most 366 days, not 367; --long-range prints them all"},
      {{"--from", "0001-01-01", "--to", "9999-12-31", "--print"},
       "--print takes at most 366 days, not 3652059; --long-range prints them all"},
      {{"--from", "2025-03-09", "--long-range"}, "--long-range goes with --print"},
  };
  for (const auto& c : kRefused) {
    try {
      ParseDayWords(c.words, today);
      // Reached only when nothing was thrown. It marks the test failed without leaving the loop,
      // so the remaining rows still run.
      ADD_FAILURE() << c.message << ": taken";
    } catch (const DayWordError& wrong) {
      // Made a std::string so that the texts are compared; two char pointers would be compared by
      // address.
      EXPECT_EQ(std::string(wrong.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace tillbok
