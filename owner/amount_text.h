#pragma once

#include <string>

namespace tillbok {

// Appends a finite amount with two decimals and a point, rounded as the
// register's pictures round it (FormatUsing: 16 significant digits, then half
// away from zero): "12.50", "-0.25", "1234567.00". No sign is shown for an
// amount that rounds to zero. Needs a finite value.
void AppendAmount(std::string& out, double value);

std::string AmountText(double value);

}  // namespace tillbok
