#pragma once

#include <string_view>

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The mode prompt and the date prompt on DATE.000; "Q" quits, "M" the main
// menu. The scan from sale 1 follows the date.
Step DatePrompt(Program& program);
// The keys of the DATE.001 screen, with a match on it.
Step DateKeys(Program& program);

// Whether a stored SaleDate ("MM-DD-YYYY") matches the typed date in a mode:
// "MO" the month, "MD" month and day, "MDY" the whole date (the typed date
// cut to as many characters), "Y" the year, typed exactly. A typed date
// shorter than what is compared never matches.
bool DateMatches(std::string_view mode, std::string_view sale_date, std::string_view typed);

}  // namespace tillbok
