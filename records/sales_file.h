#pragma once

#include "program/program.h"
#include "program/sales_record.h"

namespace tillbok {

// Sale `number` (1 or more) of SALES.REC; past the stored sales, all zero
// bytes. Opens the file (closing any other) and closes it again.
SalesRecord ReadSale(Program& program, int number);
// Rewrites every byte of record `number` with the sale; opens and closes.
void WriteSale(Program& program, int number, const SalesRecord& sale);

}  // namespace tillbok
