#pragma once

#include <array>

#include "program/program.h"
#include "program/record_file.h"
#include "store/totals_files.h"

namespace tillbok {

// What a stored sale's amount counts for in the running totals: itself, or 0
// when it is not a finite number (a damaged record, or one stored before
// such sales were refused), so the totals stay finite.
double CountedAmount(double stored);

// Each operation opens its file (closing any other), reads or writes record 1
// and closes it. A count outside -32768..32767 in a file ends the program
// with "Overflow"; disk failures end it as the record file layer says.

// DaySalesTotal, DaySaleCount and DayTaxTotal from DAYTOTAL.REC.
void ReadDayTotals(Program& program);
// Adds the saved sale's amounts to DaySalesTotal and WorkTaxTotal, then
// writes them with NewSaleNumber as the count.
void UpdateDayTotals(Program& program, double grand_total, double sales_tax);

// ExemptTotal from EXEMPT1.REC.
void ReadExemptTotal(Program& program);
// Adjusts ExemptTotal for the sale being saved, which is exempt when its tax
// is exactly 0; under alteration (EntryMode "C") against the amounts of the
// sale as stored, which the record buffer (SaleBuffer) holds until the save
// (its SubTotal as CountedAmount gives it). Writes and rereads EXEMPT1.REC only when the case calls
// for it.
void UpdateExemptTotal(Program& program, double sub_total, double sales_tax);

// Whether the running totals a save of these amounts writes stay finite
// numbers: DaySalesTotal plus `grand_total`, WorkTaxTotal plus `sales_tax`
// and ExemptTotal as UpdateExemptTotal would change it. A total that the
// files hold as infinite or NaN already (written before such saves were
// refused, or damaged) is check's and repair's to mend and holds up no
// sale. Reads DAYTOTAL.REC; writes nothing.
bool RunningTotalsHold(Program& program, double sub_total, double grand_total, double sales_tax);

// Writes LastSavedAmount with CurrentSale under alteration, else
// NewSaleNumber, then rereads both into LastSavedAmount and LastSavedSale.
void WriteLastSaved(Program& program);
void ReadLastSaved(Program& program);
// The last-saved line on row 10 of the entry screen for a new sale.
void ShowLastSaved(Program& program);

}  // namespace tillbok
