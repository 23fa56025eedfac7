/*
 * Turns command-line words into a DayRequest in two stages. A loop sorts each word into a flag, a
 * range bound or the single day, and the checks after it judge how the collected values go
 * together. The optionals stay empty until a word fills them, so they also record what was given.
 * A fault in one word is thus thrown before a conflict between words, and `today` comes from the
 * caller, so no clock is read here.
 */
#include "owner/day_words.h"

#include <optional>
#include <string>
#include <utility>

#include "records/sale_date.h"

namespace tillbok {
namespace {

constexpr std::string_view kDateForms = " needs a date as YYYY-MM-DD or MM-DD-YYYY";

// A date as the command line gives it, or as the register's screens and
// receipts show it.
std::chrono::year_month_day DateWord(std::string_view what, std::string_view text) {
  std::optional<std::chrono::year_month_day> date = ParseIsoDate(text);
  if (!date) date = ParseSaleDate(text);
  if (!date) {
    throw DayWordError(std::string(what) + std::string(kDateForms) + ", not \"" +
                       std::string(text) + "\"");
  }
  return *date;
}

}  // namespace

DayRequest ParseDayWords(const std::vector<std::string_view>& words,
                         std::chrono::year_month_day today) {
  std::optional<std::chrono::year_month_day> day;
  std::optional<std::chrono::year_month_day> from;
  std::optional<std::chrono::year_month_day> to;
  bool long_range = false;
  DayRequest request;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    bool bound = false;
    // Matches the whole word, so "--printer" sets neither flag and ends at the unknown option
    // error below.
    for (auto [option, flag] : {std::pair{std::string_view("--print"), &request.print},
                                std::pair{std::string_view("--long-range"), &long_range}}) {
      if (word != option) continue;
      // Given twice is a slip of the script that gives it, never a wish.
      if (*flag) throw DayWordError(std::string(option) + " is given twice");
      *flag = bound = true;
    }
    if (bound) continue;
    for (auto [option, field] :
         {std::pair{std::string_view("--from"), &from}, std::pair{std::string_view("--to"), &to}}) {
      // The "=" is part of the prefix, so a longer word that merely begins with "--to" is no
      // match.
      if (word != option && !word.starts_with(std::string(option) + "=")) continue;
      bound = true;
      std::string_view value;
      if (word.size() > option.size()) {
        // For "--from=2026-03-02" the option has 6 characters and the value starts at 7. "--from="
        // gives an empty value and does not reach for the next word.
        value = word.substr(option.size() + 1);
      } else if (i + 1 < words.size()) {
        // Moves the loop past the value, whatever it looks like: in "--from --print" the second
        // word is read as a date, not as a flag.
        value = words[++i];
      } else {
        throw DayWordError(std::string(option) + std::string(kDateForms));
      }
      if (*field) throw DayWordError(std::string(option) + " is given twice");
      *field = DateWord(option, value);
    }
    if (bound) continue;
    if (word.starts_with("-")) throw DayWordError("no option " + std::string(word));
    if (day) throw DayWordError("takes one day, not two");
    day = DateWord("the day", word);
  }
  if (day && (from || to)) throw DayWordError("takes a day or --from and --to, not both");
  if (to && !from) throw DayWordError("--to needs --from");
  if (from) {
    request.from = *from;
    request.to = to.value_or(today);
    if (request.to < request.from) {
      throw DayWordError(to ? "--to is before --from" : "--from is after today");
    }
  } else {
    request.from = request.to = day.value_or(today);
  }
  if (long_range && !request.print) throw DayWordError("--long-range goes with --print");
  // Both ends count, hence the 1 added: 2025-03-10 to 2026-03-10 lies 365 days apart and makes
  // 366, just within the limit.
  const auto days =
      (std::chrono::sys_days(request.to) - std::chrono::sys_days(request.from)).count() + 1;
  // A range of centuries would be paper by the box.
  if (request.print && !long_range && days > kLongestPrintedDays) {
    throw DayWordError("--print takes at most " + std::to_string(kLongestPrintedDays) +
                       " days, not " + std::to_string(days) + "; --long-range prints them all");
  }
  return request;
}

}  // namespace tillbok
