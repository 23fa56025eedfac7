#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The entry screen for a new sale: SALES.ENT with the company name, the tax
// rate, the exempt total, the last-saved line and the row-6 header of the
// running totals with the number the sale will get; then the form.
Step EntrySetUp(Program& program);

// One pass of the entry form, from the customer's name to the last item
// line, then the totals and the options line. "Q" and "M" typed at a field
// leave it without storing anything.
Step EntryFormPass(Program& program);

// The options line on row 1: save, print and save, redo, tax-exempt, main
// menu or quit.
Step OptionsLine(Program& program);

}  // namespace tillbok
