#pragma once

#include <string>
#include <vector>

namespace tillbok {

// Reads every record file of the open shop folder and compares them: each
// file's size against its record length, the sales that do not decode (an
// amount that is not a finite number, a blank record among stored ones),
// DAYTOTAL.REC's totals and count against the stored sales, EXEMPT1.REC
// against the exempt sales' subtotals and LASTDOLL.REC against the sale it
// names. Amounts agree when they show the same to the cent. Returns one line
// per disagreement ("DAYTOTAL.REC: ..."), none when all agree; a file that
// is absent reads as zeros, as the register reads it. Changes nothing.
std::vector<std::string> CheckShop(int shop_folder);

}  // namespace tillbok
