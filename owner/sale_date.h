#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tillbok {

// A sale's SaleDate as stored, "MM-DD-YYYY", when it is a real day of the
// calendar; empty for any other text (blanks, a typing slip, "02-30-2026").
std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored);

// "YYYY-MM-DD" as given on the command line; empty unless it is a real day.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

// The day as "YYYY-MM-DD".
std::string IsoDateText(std::chrono::year_month_day date);

inline constexpr std::size_t kIsoDateLength = 10;
// The same written at `out`; returns its end. Needs a year of 0 to 9999.
char* PutIsoDate(char* out, std::chrono::year_month_day date);

}  // namespace tillbok
