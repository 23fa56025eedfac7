/*
 * Builds one table of 256 entries at compile time from two sources: a string that gives each code
 * its ASCII character by position, and a shorter list that gives some codes a line glyph as well.
 * A lookup is then a single index.
 */
#include "platform/plain_glyphs.h"

#include <array>
#include <string_view>

namespace tillbok {

namespace {

// The nearest printable ASCII character of every code, 32 codes a line.
constexpr std::string_view kAscii =
    " @@*****#oo????*><|!PS_|^v><L-^v"  // 0x00: smileys, suits, arrows
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 0x7F: the house
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 0x80: accented letters, money
    "aiounNao?--%%!<>###|++++++|+++++"   // 0xA0: letters, shades, box drawing
    "++++-++++++++=+++++++++++++#####"   // 0xC0: box drawing, blocks
    "aBGpSsutFTOd8fen=+><()/~o..vn2# ";  // 0xE0: Greek, maths signs
static_assert(kAscii.size() == 256);

// Codes left out have no line glyph. The order is free, since each entry names its code, but for a
// code listed twice the later entry would win. Single, double and mixed box drawing share glyphs:
// 0xDA and 0xC9 are both kUpperLeft, and the half blocks 0xDC to 0xDF become the full kBlock.
constexpr struct {
  std::uint8_t code;
  LineGlyph line;
} kLineGlyphs[] = {
    {0x04, LineGlyph::kDiamond},      {0x07, LineGlyph::kBullet},
    {0x9C, LineGlyph::kSterling},     {0xB0, LineGlyph::kCheckerboard},
    {0xB1, LineGlyph::kCheckerboard}, {0xB2, LineGlyph::kCheckerboard},
    {0xB3, LineGlyph::kVertical},     {0xB4, LineGlyph::kTeeLeft},
    {0xB5, LineGlyph::kTeeLeft},      {0xB6, LineGlyph::kTeeLeft},
    {0xB7, LineGlyph::kUpperRight},   {0xB8, LineGlyph::kUpperRight},
    {0xB9, LineGlyph::kTeeLeft},      {0xBA, LineGlyph::kVertical},
    {0xBB, LineGlyph::kUpperRight},   {0xBC, LineGlyph::kLowerRight},
    {0xBD, LineGlyph::kLowerRight},   {0xBE, LineGlyph::kLowerRight},
    {0xBF, LineGlyph::kUpperRight},   {0xC0, LineGlyph::kLowerLeft},
    {0xC1, LineGlyph::kTeeUp},        {0xC2, LineGlyph::kTeeDown},
    {0xC3, LineGlyph::kTeeRight},     {0xC4, LineGlyph::kHorizontal},
    {0xC5, LineGlyph::kCross},        {0xC6, LineGlyph::kTeeRight},
    {0xC7, LineGlyph::kTeeRight},     {0xC8, LineGlyph::kLowerLeft},
    {0xC9, LineGlyph::kUpperLeft},    {0xCA, LineGlyph::kTeeUp},
    {0xCB, LineGlyph::kTeeDown},      {0xCC, LineGlyph::kTeeRight},
    {0xCD, LineGlyph::kHorizontal},   {0xCE, LineGlyph::kCross},
    {0xCF, LineGlyph::kTeeUp},        {0xD0, LineGlyph::kTeeUp},
    {0xD1, LineGlyph::kTeeDown},      {0xD2, LineGlyph::kTeeDown},
    {0xD3, LineGlyph::kLowerLeft},    {0xD4, LineGlyph::kLowerLeft},
    {0xD5, LineGlyph::kUpperLeft},    {0xD6, LineGlyph::kUpperLeft},
    {0xD7, LineGlyph::kCross},        {0xD8, LineGlyph::kCross},
    {0xD9, LineGlyph::kLowerRight},   {0xDA, LineGlyph::kUpperLeft},
    {0xDB, LineGlyph::kBlock},        {0xDC, LineGlyph::kBlock},
    {0xDD, LineGlyph::kBlock},        {0xDE, LineGlyph::kBlock},
    {0xDF, LineGlyph::kBlock},        {0xE3, LineGlyph::kPi},
    {0xF1, LineGlyph::kPlusMinus},    {0xF2, LineGlyph::kGreaterEqual},
    {0xF3, LineGlyph::kLessEqual},    {0xF8, LineGlyph::kDegree},
    {0xF9, LineGlyph::kBullet},       {0xFA, LineGlyph::kBullet},
    {0xFE, LineGlyph::kBullet},  // ■, the screens' bullet
};

// The list changes only `line`, so a code with a glyph keeps its ASCII character to fall back on:
// 0xF8 ends as kDegree with 'o', and 0xCD as kHorizontal with '=', where 0xC4 has '-'.
constexpr std::array<PlainGlyph, 256> kGlyphs = [] {
  std::array<PlainGlyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) glyphs[code] = {LineGlyph::kNone, kAscii[code]};
  for (const auto& entry : kLineGlyphs) glyphs[entry.code].line = entry.line;
  return glyphs;
}();

}  // namespace

// No range check is needed: a std::uint8_t cannot pass 255, the last index.
PlainGlyph PlainGlyphFor(std::uint8_t code) { return kGlyphs[code]; }

}  // namespace tillbok
