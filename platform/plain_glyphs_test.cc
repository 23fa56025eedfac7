/*
 * Checks the finished table through PlainGlyphFor: first rules that hold over whole ranges of
 * codes, then chosen codes with their exact glyph and ASCII character.
 */
#include "platform/plain_glyphs.h"

#include <gtest/gtest.h>

namespace tillbok {
namespace {

TEST(PlainGlyphsTest, EveryCodeHasAPrintableAsciiCharacter) {
  for (int code = 0; code < 256; ++code) {
    // A byte above 0x7E fails one of the two bounds whether char is signed or not: as a signed
    // char, 0x80 and up are negative.
    const char ascii = PlainGlyphFor(static_cast<std::uint8_t>(code)).ascii;
    EXPECT_GE(ascii, 0x20) << "code " << code;
    EXPECT_LE(ascii, 0x7E) << "code " << code;
  }
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(PlainGlyphFor(static_cast<std::uint8_t>(code)).ascii, code);
    EXPECT_EQ(PlainGlyphFor(static_cast<std::uint8_t>(code)).line, LineGlyph::kNone);
  }
}

TEST(PlainGlyphsTest, BoxDrawingUsesTheLineDrawingSet) {
  // Box drawing fills this range without a gap; the blocks start at 0xDB.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    EXPECT_NE(PlainGlyphFor(static_cast<std::uint8_t>(code)).line, LineGlyph::kNone)
        << "code " << code;
  }
  // Double and single lines may share a glyph and still differ in ASCII, as 0xCD and 0xC4 do.
  static const struct {
    std::uint8_t code;
    LineGlyph line;
    char ascii;
  } kCases[] = {
      {0xC9, LineGlyph::kUpperLeft, '+'},   // double ╔
      {0xBB, LineGlyph::kUpperRight, '+'},  // double ╗
      {0xC8, LineGlyph::kLowerLeft, '+'},   // double ╚
      {0xD9, LineGlyph::kLowerRight, '+'},  // single ┘
      {0xCD, LineGlyph::kHorizontal, '='},  // double ═
      {0xC4, LineGlyph::kHorizontal, '-'},  // single ─
      {0xBA, LineGlyph::kVertical, '|'},    // double ║
      {0xC3, LineGlyph::kTeeRight, '+'},    // ├
      {0xB9, LineGlyph::kTeeLeft, '+'},     // ╣
      {0xCB, LineGlyph::kTeeDown, '+'},     // ╦
      {0xC1, LineGlyph::kTeeUp, '+'},       // ┴
      {0xCE, LineGlyph::kCross, '+'},       // ╬
      {0xDB, LineGlyph::kBlock, '#'},       // █
      {0xB1, LineGlyph::kCheckerboard, '#'}, {0x1A, LineGlyph::kNone, '>'},
      {0xFE, LineGlyph::kBullet, '#'},  // ■, a bullet on the screens
      {0x82, LineGlyph::kNone, 'e'},    // é
      {0xA5, LineGlyph::kNone, 'N'},    // Ñ
      {0x01, LineGlyph::kNone, '@'},    // ☺
  };
  for (const auto& c : kCases) {
    // As an int, since a std::uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << "code " << int{c.code});
    EXPECT_EQ(PlainGlyphFor(c.code).line, c.line);
    EXPECT_EQ(PlainGlyphFor(c.code).ascii, c.ascii);
  }
}

}  // namespace
}  // namespace tillbok
