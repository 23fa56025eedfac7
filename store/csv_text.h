#pragma once

#include <string>
#include <string_view>

namespace tillbok {

// A stored text without the blanks and NULs that pad it to its field.
std::string_view Unpadded(std::string_view stored);

// Whether a spreadsheet would run a cell that begins with the byte `first`
// as a formula. The one place that decides it: every text cell whose first
// written byte is one of these is written after an apostrophe, which keeps
// it a text.
constexpr bool StartsFormula(char first) {
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
         first == '\r';
}

// Appends a stored text as one CSV field: Unpadded, its code page 437
// characters in UTF-8, after an apostrophe when its first written byte
// StartsFormula, quoted when it holds a comma or a quote, its quotes
// doubled. The glyphs of the control codes are drawn characters, so no line
// end can come out of a stored text (a stored tab or carriage return is
// written as its glyph, and starts no formula).
void AppendCsvText(std::string& out, std::string_view stored);

}  // namespace tillbok
