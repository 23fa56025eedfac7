/*
 * Checks the code page maps in both directions, the drawn glyph, the UTF-8 encoder and the case
 * swap. Hand-picked bytes pin actual values, while loops over all 256 bytes check that the two
 * maps undo each other and that the case swap agrees with the C library. The case test finds its
 * expected bytes through those same maps, so an error in them can fail it too.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <set>

namespace tillbok {
namespace {

TEST(Cp437Test, GlyphsMapBothWays) {
  static const struct {
    std::uint8_t byte;
    char32_t code_point;
    const char* utf8;
  } kCases[] = {
      {0x01, U'☺', "☺"},           {0x0F, U'☼', "☼"}, {0x1F, U'▼', "▼"}, {0x41, U'A', "A"},
      {0x7F, U'⌂', "⌂"},           {0x82, U'é', "é"}, {0x9C, U'£', "£"}, {0xAB, U'½', "½"},
      {0xB3, U'│', "│"},           {0xC9, U'╔', "╔"}, {0xDB, U'█', "█"}, {0xE1, U'ß', "ß"},
      {0xFF, U'\u00A0', "\u00A0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point);
    EXPECT_EQ(Cp437Glyph(c.byte), c.code_point);
    EXPECT_EQ(Cp437Utf8(c.byte), c.utf8);
    EXPECT_EQ(UnicodeToCp437(c.code_point), c.byte);
  }
}

TEST(Cp437Test, ByteZeroIsDrawnBlankButKeepsItsOwnCodePoint) {
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437Utf8(0), " ");
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
  // Bytes 0 and 0x20 both draw as a blank, so the glyph alone cannot be mapped back: a space must
  // give 0x20, and only U+0000 gives byte 0.
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'\0'), 0x00);
}

TEST(Cp437Test, ReverseMapIsOneToOneOverAllBytes) {
  std::set<char32_t> seen;
  // Counts in an int because a std::uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_TRUE(seen.insert(Cp437ToUnicode(b)).second) << "byte " << byte;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(b)), b) << "byte " << byte;
  }
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t c : {U'\t', U'\n', U'✓', U'€', U'ł', U'\u00AD', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp437(c), std::nullopt) << "U+" << std::hex << int(c);
  }
}

// Checked against the C library's Unicode case mapping: each Latin letter is
// swapped for its other case wherever the code page has that too.
TEST(Cp437Test, OtherCaseIsTheLatinLetterOfTheOtherCaseWhereTheCodePageHasIt) {
  const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  ASSERT_NE(unicode, locale_t{});
  // Proves that the locale's case tables reach past ASCII; otherwise the loop below would expect
  // accented letters to stay unchanged.
  ASSERT_EQ(towupper_l(U'\u00e9', unicode), U'\u00c9');
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const char32_t c = Cp437ToUnicode(b);
    wint_t other = towupper_l(c, unicode);
    // A capital is unchanged by towupper_l, so its small form is tried next: É stays É, then
    // becomes é.
    if (other == c) other = towlower_l(c, unicode);
    // Latin letters only: the Greek ones are maths signs here (Σ, σ, Φ, φ).
    const bool latin = c < 0x250 && other < 0x250;
    // For á the other case is Á, which has no byte, so value_or below expects á itself.
    const std::optional<std::uint8_t> other_byte =
        latin ? UnicodeToCp437(static_cast<char32_t>(other)) : std::nullopt;
    EXPECT_EQ(Cp437OtherCase(b), other_byte.value_or(b)) << "byte 0x" << std::hex << byte;
  }
  freelocale(unicode);
}

TEST(Cp437Test, EncodesCodePointsOutsideTheCodePageToo) {
  EXPECT_EQ(EncodeUtf8(U'✓'), "\xE2\x9C\x93");
  EXPECT_EQ(EncodeUtf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tillbok
