#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tillbok {

// A SaleDate as stored, "MM-DD-YYYY", as a date when it is a real day of the
// calendar; empty for any other text (blanks, a typing slip, "02-30-2026").
std::optional<std::chrono::year_month_day> ParseSaleDate(std::string_view stored);

// "YYYY-MM-DD" as given on the command line; empty unless it is a real day.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

// The day as "YYYY-MM-DD". Needs a year of 0 to 9999.
std::string IsoDateText(std::chrono::year_month_day date);

}  // namespace tillbok
