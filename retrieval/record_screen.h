#pragma once

#include "program/program.h"

namespace tillbok {

// What every retrieval screen shows: the company name on row 2 and the
// running totals on row 6. TotalsLine also makes WorkTaxTotal the stored tax
// total, which an alteration started from here begins with.
void ShowCompanyName(Program& program);
void TotalsLine(Program& program);

// The sale in the record buffer (SaleBuffer) as sale CurrentSale, every
// field at its full stored width so it covers the sale shown before.
void RecordView(Program& program);

// The two end notices of the record screens, 3 seconds each (a key ends one
// early and stays unread), and the wrong-key box for `seconds`; each is
// then taken off again.
void LastRecordNotice(Program& program);
void FirstRecordNotice(Program& program);
void EntryErrorBox(Program& program, int seconds);

}  // namespace tillbok
