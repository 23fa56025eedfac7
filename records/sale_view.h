#pragma once

#include "console/console.h"
#include "program/sales_record.h"

namespace tillbok {

// A stored sale's texts and item lines at their places on the record and
// alteration screens (customer rows 11 to 15, items rows 16 to 22 with the
// prices at column 63), each text at its full stored width, in the current
// colours and in the order of the form. Each write ends with `line_end`.
void WriteStoredSale(Console& console, const SalesRecord& sale, LineEnd line_end);

}  // namespace tillbok
