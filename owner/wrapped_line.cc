/*
 * Cuts a line greedily: each round finds how many bytes fit in the columns left, picks a break,
 * writes that piece and goes on with the rest until it fits whole. Widths count UTF-8 characters,
 * while cuts are byte offsets that fall on the start of a character.
 */
#include "owner/wrapped_line.h"

#include <stdexcept>

namespace tillbok {

namespace {

constexpr std::string_view kIndent = "  ";

// A byte that goes on a UTF-8 character begun before it.
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of `text` that fit in `columns`.
std::size_t FittingBytes(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Continues(text[i])) continue;
    // Tested only at the start of a character, so the last one that fits keeps its continuation
    // bytes: "ÅÄÖ" in 2 columns gives 4.
    if (used == columns) return i;
    ++used;
  }
  return text.size();
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += Continues(c) ? 0 : 1;
  return columns;
}

std::string WrappedLine(std::string_view line, std::size_t width) {
  // At width 2 an indented line would have no columns left, so nothing would be cut off and the
  // loop would not end.
  if (width <= kIndent.size()) throw std::invalid_argument("no room for a wrapped line");
  std::string wrapped;
  std::string_view indent;
  for (;;) {
    const std::size_t fits = FittingBytes(line, width - indent.size());
    if (fits == line.size()) {
      wrapped.append(indent).append(line) += '\n';
      return wrapped;
    }
    // At the last blank that fits, unless only blanks stand before it.
    std::size_t cut = fits;
    // Here `fits` is below line.size(). A blank just past the edge means the piece already ends
    // with a whole word.
    if (line[fits] != ' ') {
      const std::size_t blank = line.rfind(' ', fits);
      if (blank != std::string_view::npos && !WithoutTrailingBlanks(line.substr(0, blank)).empty())
        cut = blank;
    }
    wrapped.append(indent).append(WithoutTrailingBlanks(line.substr(0, cut))) += '\n';
    line = WithoutLeadingBlanks(line.substr(cut));
    // Only blanks were left, so no line holding just the indent is added.
    if (line.empty()) return wrapped;
    indent = kIndent;
  }
}

}  // namespace tillbok
