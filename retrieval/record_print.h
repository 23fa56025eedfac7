#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// Prints the sale in the record buffer as sale CurrentSale (21 lines), three
// to a 66-line page: the third, sixth, ... sale printed since the main menu
// is followed by three empty lines. Leaves the screen alone and returns the
// key handler of the screen it was started from: the date search's keys
// while that search is in use, otherwise the browse keys.
Step RecordPrint(Program& program);

// The block of running totals printed after a listing of all sales: taxable
// sales, exempt sales, sales tax and their grand total.
void TotalsReport(Program& program);

}  // namespace tillbok
