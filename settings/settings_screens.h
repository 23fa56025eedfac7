#pragma once

#include "shell/program.h"
#include "shell/step.h"

namespace tillbok {

// "2" asks a new rate and stores it in TAX.REC as typed, "1" keeps the rate;
// both go on to the company name. The rate takes effect at the next entry of
// the main menu.
Step TaxRateScreen(Program& program);

// "2" asks a new name and stores it in CONAME.REC ("Q" typed alone quits
// instead), "1" keeps the name; both go on to the main menu.
Step CompanyNameScreen(Program& program);

}  // namespace tillbok
