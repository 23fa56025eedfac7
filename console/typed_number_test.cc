/*
 * Runs ParseTypedNumber over two tables of lines: those that must give a number, and those that
 * must be refused, each with the expected kind. Values are compared exactly, so the first table
 * fixes the rounding as well as the accepted syntax. Both tables include lines near the limits of
 * a double, where the parser has to choose between a value, zero and overflow.
 */
#include "console/typed_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tillbok {
namespace {

// 2^53 + 1 lies halfway between two doubles; any digit after it, however far
// down, decides the rounding.
const std::string kJustAboveHalfway = "9007199254740993." + std::string(290, '0') + "1";

// 9007199254740993 is a tie and goes to the even neighbour ending in 992, but a single 1 far
// behind the point lifts it to 994. "1000E-330" is about 1E-327, too small for a double, so it is
// 0. "0E400" is 0 because a mantissa of zeros returns before its exponent is looked at.
TEST(TypedNumberTest, AcceptsOneNumber) {
  const struct {
    std::string line;
    double expected;
  } kCases[] = {
      {".08", 0.08},
      {"6.5", 6.5},
      {"  -3 ", -3},
      {"\t42\t", 42},
      {"+2.5E3", 2500},
      {"2.5e+3", 2500},
      {"1D-2", 0.01},
      {"1d2", 100},
      {"1e3", 1000},
      {"5.", 5},
      {"-.5", -0.5},
      {"007", 7},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", 65535},
      {"&O17", 15},
      {"&o777", 511},
      {"", 0},
      {"   ", 0},
      {"0E400", 0},
      {"1E-400", 0},
      {"-1E-400", 0},
      {"1000E-330", 0},
      {"4.9E-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
      {"0.0001E312", 1e308},
      {"1" + std::string(299, '0'), 1e299},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},
      {kJustAboveHalfway, 9007199254740994.0},
      // The same halfway points written in hexadecimal and octal.
      {"&H20000000000001", 9007199254740992.0},
      {"&H20000000000003", 9007199254740996.0},
      {"&O400000000000000001", 9007199254740992.0},
      {"&O400000000000000003", 9007199254740996.0},
  };
  for (const auto& c : kCases) {
    const TypedNumber number = ParseTypedNumber(c.line);
    EXPECT_EQ(number.kind, TypedNumberKind::kNumber) << "line \"" << c.line << "\"";
    // Equality treats 0 and -0 as the same, so the sign of a zero result is not checked.
    EXPECT_EQ(number.value, c.expected) << "line \"" << c.line << "\"";
  }
}

// "12AB" fails because characters remain after the digits, and "-&H1F" because "&" is recognised
// only as the first character. "0.0001E313" is 1E309: its magnitude comes to 313 - 3 = 310, above
// 0, hence overflow. The long hexadecimal and octal lines both hold 1200 one bits, beyond the
// range of a double.
TEST(TypedNumberTest, RefusesAnythingElse) {
  const struct {
    std::string line;
    TypedNumberKind expected;
  } kCases[] = {
      {"12AB", TypedNumberKind::kNotNumber},
      {"1,2", TypedNumberKind::kNotNumber},
      {"1.2.3", TypedNumberKind::kNotNumber},
      {"1 2", TypedNumberKind::kNotNumber},
      {"1\t2", TypedNumberKind::kNotNumber},
      {".", TypedNumberKind::kNotNumber},
      {"-", TypedNumberKind::kNotNumber},
      {"+", TypedNumberKind::kNotNumber},
      {"--1", TypedNumberKind::kNotNumber},
      {"- 1", TypedNumberKind::kNotNumber},
      {"E5", TypedNumberKind::kNotNumber},
      {"1E", TypedNumberKind::kNotNumber},
      {"1E+", TypedNumberKind::kNotNumber},
      {"1E5.0", TypedNumberKind::kNotNumber},
      {"$5", TypedNumberKind::kNotNumber},
      {"&", TypedNumberKind::kNotNumber},
      {"&H", TypedNumberKind::kNotNumber},
      {"&HG", TypedNumberKind::kNotNumber},
      {"&H1.5", TypedNumberKind::kNotNumber},
      {"&O8", TypedNumberKind::kNotNumber},
      {"&X1", TypedNumberKind::kNotNumber},
      {"-&H1F", TypedNumberKind::kNotNumber},
      {"1E400", TypedNumberKind::kOverflow},
      {"-1E400", TypedNumberKind::kOverflow},
      {"0.0001E313", TypedNumberKind::kOverflow},
      {"1E99999999999999999999", TypedNumberKind::kOverflow},
      {std::string(400, '9'), TypedNumberKind::kOverflow},
      {"&H" + std::string(300, 'F'), TypedNumberKind::kOverflow},
      {"&O" + std::string(400, '7'), TypedNumberKind::kOverflow},
  };
  // Only the kind is compared, since the value has a meaning for kNumber alone.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseTypedNumber(c.line).kind, c.expected) << "line \"" << c.line << "\"";
  }
}

}  // namespace
}  // namespace tillbok
