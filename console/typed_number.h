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

// Reads a typed line as one number: blanks around it ignored; an optional
// sign, digits with at most one point and an optional exponent ("E" or "D",
// optional sign, digits); or an integer after "&H" (hexadecimal) or "&O"
// (octal). An empty or blank line is 0.
TypedNumber ParseTypedNumber(std::string_view line);

}  // namespace tillbok
