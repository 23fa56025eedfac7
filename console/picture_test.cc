/*
 * Pins the exact text that the number formatters return, blanks included, by running tables of
 * inputs beside their expected strings. One table drives FormatUsing through plain, overflowing
 * and exponent forms, a second gives FormatWithin a column limit as well, and a third covers
 * IntegerText. The cases share no state, so a row can be added or moved freely, but a change to
 * rounding, padding or the overflow limit shows up as a changed string here.
 */
#include "console/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tillbok {
namespace {

// The rows sit on both sides of the limits in NumberField. Commas and the minus count towards the
// width: in "$###,###.##", with 7 places, 123456789 becomes 11 characters, 4 too many, and is
// still written in full after "%". Its negative needs 12, 5 too many, and turns into the exponent
// form with 6 integer digits, hence D+03.
TEST(PictureTest, FormatsByEveryPictureOfTheRegister) {
  // Neither NaN nor infinity has digits to lay out, so only the field's width shows: ".###" is 4
  // wide and gives "%" with 3 blanks. The sign of an infinity is lost.
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  static const struct {
    const char* picture;
    // Rounding works on 16 decimal digits, not on the binary value: 1.005 is stored slightly below
    // the half, yet its 16 digits end in zeros after the 5, so two decimals give 1.01.
    double value;
    const char* expected;
  } kCases[] = {
      {".###", 0.065, ".065"},
      {".###", 0, ".000"},
      {".###", 0.0625, ".063"},
      {".###", 1, "%1.000"},
      {".###", 6.5, "%6.500"},
      {".###", -0.065, "%-.065"},
      {".###", 12345, "%.123D+05"},
      {".###", -12345, "%%-.123D+05"},
      {".###", 0.5, ".500"},
      {".###", 0.0005, ".001"},  // the first digit is the one rounded on
      {".###", 0.00049, ".000"},
      {".###", 9999.9995, "%.100D+05"},  // the carry leaves the "%" form

      {"$#,###,###.##", 0, "$        0.00"},
      {"$#,###,###.##", 1234.5, "$    1,234.50"},
      {"$#,###,###.##", -0.5, "$       -0.50"},
      {"$#,###,###.##", 9999999.99, "$9,999,999.99"},
      {"$#,###,###.##", 10000000, "$%10,000,000.00"},
      {"$#,###,###.##", -1234567, "$%-1,234,567.00"},
      // Held just below the half: its 16 digits are 9999999.994999999.
      {"$#,###,###.##", 9999999.995, "$9,999,999.99"},
      {"$#,###,###.##", 1.7976931348623157e308, "$% 17976931.35D+301"},

      {"#,###,###.##", 0, "        0.00"},
      {"#,###,###.##", 1234.5, "    1,234.50"},
      {"#,###,###.##", -0.5, "       -0.50"},
      {"#,###,###.##", 9999999.99, "9,999,999.99"},
      {"#,###,###.##", 10000000, "%10,000,000.00"},
      {"#,###,###.##", -1234567, "%-1,234,567.00"},
      {"#,###,###.##", 1234567890, "%1,234,567,890.00"},

      {"$###,###.##", 19.99, "$     19.99"},
      {"$###,###.##", 0, "$      0.00"},
      {"$###,###.##", 999999.99, "$999,999.99"},
      {"$###,###.##", 1000000, "$%1,000,000.00"},
      {"$###,###.##", 123456789, "$%123,456,789.00"},
      {"$###,###.##", 1234567890, "$% 123456.79D+04"},
      {"$###,###.##", -1234567890, "$%-123456.79D+04"},
      {"$###,###.##", -12345678, "$%-12,345,678.00"},
      {"$###,###.##", -123456789, "$%-123456.79D+03"},
      {"$###,###.##", 999999.995, "$%1,000,000.00"},  // the carry makes it too wide
      {"$###,###.##", 9999999999.999, "$% 100000.00D+05"},
      {"$###,###.##", 1e200, "$% 100000.00D+195"},

      {"###,###.##", 0.5, "      0.50"},
      {"###,###.##", 12.345, "     12.35"},
      {"###,###.##", -99999.99, "-99,999.99"},
      {"###,###.##", -999999.99, "%-999,999.99"},
      {"###,###.##", 1.005, "      1.01"},
      {"###,###.##", 0.125, "      0.13"},
      {"###,###.##", 2.675, "      2.68"},
      {"###,###.##", -0.001, "     -0.00"},
      {"###,###.##", -0.005, "     -0.01"},
      {"###,###.##", 0.995, "      1.00"},
      {"###,###.##", 99.995, "    100.00"},
      {"###,###.##", 99999.995, "100,000.00"},
      // Held just below the half: its 16 digits are 9.994999999999999.
      {"###,###.##", 9.995, "      9.99"},

      // Other shapes: no room for the "0", no point, text after the field.
      {".##", 0.5, ".50"},
      {".##", -0.5, "%-.50"},
      {"#.##", -0.5, "-.50"},
      {"#.##", 0.5, "0.50"},
      {"###", 2.5, "  3"},
      {"###", -2.5, " -3"},
      {"###", 0.4, "  0"},
      {"##.## each", 1.5, " 1.50 each"},

      {"$###,###.##", kNan, "$%         "},
      {".###", kInfinity, "%   "},
      {"###,###.##", -kInfinity, "%         "},
  };
  for (const auto& c : kCases) {
    // The result is a std::string, so this compares characters, not pointers. A mismatch doesn't
    // stop the loop, and the message names the row that failed.
    EXPECT_EQ(FormatUsing(c.picture, c.value), c.expected)
        << "FormatUsing(\"" << c.picture << "\", " << testing::PrintToString(c.value) << ")";
  }
}

// Each shortening rounds the original 16 digits again, never the text already rounded, so no error
// builds up from one step to the next.
TEST(PictureTest, FormatWithinKeepsTheSizeOfAnAmountTooWideForItsPlace) {
  constexpr double kMost = std::numeric_limits<double>::max();
  static const struct {
    const char* picture;
    double value;
    // The limit covers the whole text, literals such as "$" included. Dropping a digit doesn't
    // always save a column: 1e106 needs 15 with 8 digits and D+99, still 15 with 7 digits and
    // D+100, and reaches 14 only with 6 digits and D+101.
    int columns;
    const char* expected;
  } kCases[] = {
      // What fits is FormatUsing's text, however near the edge.
      {"$#,###,###.##", 1234.5, 13, "$    1,234.50"},
      {"$#,###,###.##", 1e7, 15, "$%10,000,000.00"},
      {"$#,###,###.##", 1e300, 19, "$% 10000000.00D+293"},
      // The decimals go first, the point with the last, then integer digits.
      {"$#,###,###.##", 1e300, 18, "$% 10000000.0D+293"},
      {"$#,###,###.##", 1.7e308, 18, "$% 17000000.0D+301"},
      {"$#,###,###.##", kMost, 18, "$% 17976931.3D+301"},
      {"$#,###,###.##", kMost, 15, "$% 1797693D+302"},
      {"$#,###,###.##", 1e10, 15, "$% 10000000D+03"},
      {"$#,###,###.##", 1e8, 15, "$% 10000000D+01"},  // a "%" form too wide
      {"$#,###,###.##", -1e9, 15, "$%-10000000D+02"},
      {"#,###,###.##", -1e300, 17, "%-10000000.0D+293"},
      // Rounded afresh to the digits kept: the carry moves the power.
      {"$#,###,###.##", 99999999996, 15, "$% 10000000D+04"},
      // A power of ten that gains a digit as digits go.
      {"$#,###,###.##", 1e106, 14, "$% 100000D+101"},
      {".###", 12345, 6, "%1D+04"},
      {".###", -12345, 8, "%%-1D+04"},
      {"$#,###,###.##", 1e10, 8, "$% 1D+10"},
      // Not one digit fits: only the marks.
      {"$#,###,###.##", 1e10, 7, "$%"},
      {"$#,###,###.##", 1e10, 1, "$"},
      {"$#,###,###.##", 1e10, 0, ""},
      {"$#,###,###.##", std::numeric_limits<double>::quiet_NaN(), 5, "$%   "},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatWithin(c.picture, c.value, c.columns), c.expected)
        << "FormatWithin(\"" << c.picture << "\", " << testing::PrintToString(c.value) << ", "
        << c.columns << ")";
  }
}

// The minus takes the place of the leading blank, so 5 and -5 come out equally wide. Both ends of
// the 16-bit range are here because -32768 has no positive counterpart in that type.
TEST(IntegerTextTest, SignPlaceDigitsAndABlank) {
  static const struct {
    std::int16_t value;
    const char* expected;
  } kCases[] = {
      {7, " 7 "},          {-12, "-12 "},      {0, " 0 "},       {-5, "-5 "},
      {-32768, "-32768 "}, {32767, " 32767 "}, {1000, " 1000 "},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IntegerText(c.value), c.expected) << "IntegerText(" << c.value << ")";
  }
}

}  // namespace
}  // namespace tillbok
