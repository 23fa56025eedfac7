#include "owner/csv_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/cp437.h"

namespace tillbok {
namespace {

// Every byte's glyph as UTF-8, worked out once: an export converts every
// character of up to 9,999 sales.
struct Utf8Glyph {
  std::array<char, 4> bytes;
  std::size_t length;
};
const std::array<Utf8Glyph, 256>& Glyphs() {
  static const std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text = Cp437Utf8(static_cast<std::uint8_t>(byte));
      table[byte].length = text.size();
      text.copy(table[byte].bytes.data(), text.size());
    }
    return table;
  }();
  return glyphs;
}

// The bytes that go into a CSV field as they are: printable ASCII but the
// comma and the quote.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != ',' && byte != '"';
  return plain;
}();

}  // namespace

namespace csv_text_detail {

char* PutEachByte(char* out, std::string_view text) {
  bool quoted = false;
  for (const char c : text) quoted |= c == ',' || c == '"';
  if (quoted) *out++ = '"';
  const auto& glyphs = Glyphs();
  // A byte's glyph begins with the byte itself or with none that starts a
  // formula: a stored tab or carriage return is written as its glyph.
  if (!text.empty()) {
    out = PutFormulaGuard(out, glyphs[static_cast<unsigned char>(text[0])].bytes[0]);
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (kPlainBytes[byte] || c == ',') {
      *out++ = c;
      continue;
    }
    if (c == '"') *out++ = '"';
    std::memcpy(out, glyphs[byte].bytes.data(), 4);
    out += glyphs[byte].length;
  }
  if (quoted) *out++ = '"';
  return out;
}

}  // namespace csv_text_detail

std::string_view Unpadded(std::string_view stored) {
  std::size_t end = stored.size();
  while (end > 0 && (stored[end - 1] == ' ' || stored[end - 1] == '\0')) --end;
  return stored.substr(0, end);
}

}  // namespace tillbok
