#pragma once

#include <string>

namespace tillbok {

// A finite amount with two decimals and a point, rounded as the register's
// pictures round it (FormatUsing: 16 significant digits, then half away from
// zero): "12.50", "-0.25", "1234567.00". Unlike a picture it has no field to
// fill, so it is never cut or written with an exponent, and no sign is shown
// for an amount that rounds to zero. Needs a finite value.
std::string AmountText(double value);

// An amount in whole cents, as a receipt shows it.
using Cents = long long;

// The cents of an amount as the receipt's pictures round it (FormatUsing:
// 16 significant digits, then half away from zero): 1.005 is 101. Needs a
// finite amount below kLargestAddedAmount (records/stored_sale.h) in size.
Cents ReceiptCents(double amount);

}  // namespace tillbok
