#pragma once

#include <optional>
#include <string>

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// Which of the three passes of the form is running; they differ only in what
// an empty answer means.
enum class Pass {
  kFirst,       // a new sale: an empty answer leaves the field blank
  kRedo,        // "R" on the options line: Enter keeps the answer shown then
  kAlteration,  // a stored sale: Enter keeps the stored value
};

// The pass now running, from EntryMode and OptionKey.
Pass CurrentPass(const State& state);

// Where an empty answer takes its value from in the pass now running: the
// sale as stored in an alteration, the answers shown when the options line
// was last shown in a Redo pass; nothing in a first pass (it stays empty).
const SalesRecord* EmptyAnswerSource(const State& state);

// Where a typed "Q" or "M" leads, if the answer is one: the form is left at
// once and nothing of the sale is stored. `any_case` takes "q" and "m" too.
std::optional<Step> LeaveKey(const std::string& answer, bool any_case);

// The item lines, then the totals. Returns the step that follows: the
// options line, or where "Q" or "M" typed at a description leads.
Step ItemLines(Program& program);

// SubTotal, SalesTax and GrandTotal from the seven prices and TaxRate (the
// item lines redisplayed first during an alteration), then shown on row 23.
void ComputeTotals(Program& program);
// Shows the totals on row 23 as they stand ("   No Tax   " after "E").
void ShowTotals(Program& program);

}  // namespace tillbok
