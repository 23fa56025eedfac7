#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The stored sale in the record buffer (SaleBuffer) on SALES.ALT, its amounts
// taken out of the running totals in memory, and the row-6 header with the
// count less the sale; the form follows.
void AlterationSetUp(Program& program);

// "R" during an alteration: the totals as they were, then the alteration
// afresh from the stored sale.
Step RestoreAlteredTotals(Program& program);

}  // namespace tillbok
