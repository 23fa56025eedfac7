#pragma once

#include <string_view>

namespace tillbok {

enum class TypedNumberKind {
  kNumber,     // `value` holds it
  kNotNumber,  // anything but one number: "Redo from start"
  kOverflow,   // a number too large for a double
};

struct TypedNumber {
  TypedNumberKind kind;
  double value;
};

// Reads a typed line as one number: blanks and tabs around it ignored; an
// optional sign, digits with at most one point and an optional exponent ("E"
// or "D", either case, optional sign, digits); or an integer after "&H"
// (hexadecimal) or "&O" (octal). An empty or blank line is 0. The value is
// the double nearest the typed number, whatever its length; one too small
// for a double is 0. Never depends on the locale.
TypedNumber ParseTypedNumber(std::string_view line);

}  // namespace tillbok
