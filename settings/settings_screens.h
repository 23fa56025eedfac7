#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// "2" asks a new rate, "1" keeps the rate and goes on to the company name.
Step TaxRateScreen(Program& program);
// Asks the rate and stores it in TAX.REC as typed, then the company name.
// The rate takes effect at the next entry of the main menu.
Step NewTaxRate(Program& program);

// "2" asks a new name, "1" keeps the name and goes on to the main menu.
Step CompanyNameScreen(Program& program);
// Asks the name and stores it in CONAME.REC ("Q" typed alone quits
// instead), then the main menu.
Step NewCompanyName(Program& program);

}  // namespace tillbok
