#include "store/csv_text.h"

#include <algorithm>
#include <cstdint>

#include "console/cp437.h"

namespace tillbok {
namespace {

// The bytes that go into a CSV field as they are: printable ASCII but the
// quote, which is doubled.
bool IsPlain(char c) { return c >= 0x20 && c < 0x7F && c != '"'; }

std::string GlyphOf(char c) { return Cp437Utf8(static_cast<std::uint8_t>(c)); }

}  // namespace

std::string_view Unpadded(std::string_view stored) {
  std::size_t end = stored.size();
  while (end > 0 && (stored[end - 1] == ' ' || stored[end - 1] == '\0')) --end;
  return stored.substr(0, end);
}

void AppendCsvText(std::string& out, std::string_view stored) {
  const std::string_view text = Unpadded(stored);
  if (text.empty()) return;
  const bool quoted = std::ranges::any_of(text, [](char c) { return c == ',' || c == '"'; });
  if (quoted) out += '"';
  if (StartsFormula(GlyphOf(text[0])[0])) out += '\'';
  for (std::size_t at = 0; at < text.size();) {
    // A run of plain bytes at once, then the byte that ends it.
    std::size_t plain = at;
    while (plain < text.size() && IsPlain(text[plain])) ++plain;
    out.append(text, at, plain - at);
    if (plain == text.size()) break;
    if (text[plain] == '"') {
      out += "\"\"";
    } else {
      out += GlyphOf(text[plain]);
    }
    at = plain + 1;
  }
  if (quoted) out += '"';
}

}  // namespace tillbok
