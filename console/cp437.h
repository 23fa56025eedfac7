#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tillbok {

// The PC's character set, code page 437, as Unicode. Codes 1-31 and 127 are
// the PC's glyphs (smileys, card suits, arrows, the house), 128-255 its
// letters, box drawing, blocks, Greek and maths signs.

// The code point of a byte, one-to-one over all 256 bytes: byte 0 maps to
// U+0000 so that no other byte shares its code point.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code point to draw for a byte: as above, except that byte 0 is a blank.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose code point this is; empty when code page 437 has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// The same letter in the other case: A to Z, and the accented letters whose
// capital and small forms are both in the code page (ä and Ä, é and É, ñ and
// Ñ). Any other byte is itself: ß, á or â, whose capitals the code page lacks,
// and the Greek letters, which stand in it as maths signs.
std::uint8_t Cp437OtherCase(std::uint8_t byte);

// The glyph of a byte (`Cp437Glyph`) as UTF-8.
std::string Cp437Utf8(std::uint8_t byte);

// Any code point up to U+10FFFF as UTF-8.
std::string EncodeUtf8(char32_t code_point);

}  // namespace tillbok
