#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tillbok {

// The terminal's width, which no line of the owner's words should pass: a
// terminal breaks a longer one wherever it reaches the edge, "7.05" too.
inline constexpr std::size_t kTerminalColumns = 80;

// `line` as one or more lines of at most `width` columns (a character of
// UTF-8 is one), each ended by '\n': broken at the last blank that fits,
// which goes, the lines after the first indented by two blanks; a word
// longer than a line is broken where the line ends. Needs a width above
// the indent.
std::string WrappedLine(std::string_view line, std::size_t width = kTerminalColumns);

// The columns `text` takes, as WrappedLine counts them.
std::size_t Columns(std::string_view text);

}  // namespace tillbok
