#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// Prints the sale in the record buffer as sale CurrentSale in the shop's
// printer setting. On the line printer 21 lines, three to a 66-line page:
// the third, sixth, ... sale printed there since the main menu is followed
// by three empty lines. On a receipt printer a print of its own, cut at its
// end, but within a listing, which ListingEnd or TotalsReport cuts once.
// Leaves the screen alone and returns the key handler of the screen it was
// started from: the date search's keys while that search is in use,
// otherwise the browse keys.
Step RecordPrint(Program& program);

// The block of running totals printed after a listing of all sales: taxable
// sales, exempt sales, sales tax and their grand total. On a receipt printer
// the listing's cut follows it.
void TotalsReport(Program& program);

// The end of a search's listing of its matches: on a receipt printer the
// one feed and cut of the whole listing; nothing on the line printer.
void ListingEnd(Program& program);

}  // namespace tillbok
