#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The door to the stored sales: SALES.RET with the company name and the
// running totals; "1" browses, "2" the name search, "3" the date search,
// "M" the main menu, "Q" quits.
Step RetrieveMenu(Program& program);

// Browsing from sale 1: SALES.RET again, SALES.REC opened and kept open.
Step BrowseStart(Program& program);
// Reads sale CurrentSale into the record buffer and shows it; at the end of
// the stored sales the last one again after a notice. While all sales are
// listed ("A") each is printed too.
Step ShowSale(Program& program);
// The keys of the browse and name-search record screens.
Step BrowseKeys(Program& program);

}  // namespace tillbok
