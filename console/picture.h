#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tillbok {

// " 7 " for 7, "-12 " for -12: the sign place, the digits, one blank.
std::string IntegerText(std::int16_t value);

// The value in a number picture such as "$#,###,###.##" or ".###": literals
// before the field, "#" and "," places (a "," turns on grouping), "." and the
// decimals; anything after the field is copied after the number. Rounds half
// away from zero after a 16-significant-digit conversion; a number too wide
// for the field gets a leading "%", and one far too wide the exponent form
// with "D". A NaN or infinity (only a damaged file holds one) gives the
// literals, "%" and blanks to the field's width.
std::string FormatUsing(std::string_view picture, double value);

// FormatUsing's text where it is at most `columns` wide. Else the value in a
// shorter exponent form that fits, with as many digits as fit and the whole
// power of ten, so a place too narrow never shows a cut amount that reads as
// another; where not even one digit fits, the literals and "%" as far as
// they fit. A NaN or infinity has its blanks cut.
std::string FormatWithin(std::string_view picture, double value, int columns);

}  // namespace tillbok
