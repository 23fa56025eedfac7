#include "records/amount_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "console/picture.h"

namespace tillbok {
namespace {

TEST(AmountTextTest, TwoDecimalsRoundedAsTheRegisterRounds) {
  static const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0, "0.00"},
      {12.5, "12.50"},
      {0.07, "0.07"},
      {-0.25, "-0.25"},
      {1234567.891, "1234567.89"},
      // Held just below the half in binary; the 16 digits the register goes
      // through round them up, where printf would round them down.
      {1.005, "1.01"},
      {2.675, "2.68"},
      {0.125, "0.13"},
      {0.005, "0.01"},
      {-0.005, "-0.01"},
      {0.0049, "0.00"},
      {-0.004, "0.00"},  // no sign on a zero
      {-0.0, "0.00"},
      {0.0001, "0.00"},
      {999999.995, "1000000.00"},
      {9999999.995, "9999999.99"},  // its 16 digits are 9999999.994999999
      {1e15, "1000000000000000.00"},
      {1e20, "100000000000000000000.00"},
  };
  for (const auto& c : kCases) EXPECT_EQ(AmountText(c.value), c.text) << c.value;
}

// The register's own picture, wide enough for any amount.
std::string ByPicture(double value) {
  std::string text = FormatUsing(std::string(330, '#') + ".##", value);
  text.erase(0, text.find_first_not_of(' '));
  return text == "-0.00" ? "0.00" : text;
}

TEST(AmountTextTest, AgreesWithThePictureAtEveryMagnitude) {
  std::mt19937_64 random(20261223);
  std::uniform_real_distribution<double> mantissa(1, 10);
  for (int exponent = -4; exponent <= 17; ++exponent) {
    for (int i = 0; i < 2000; ++i) {
      const double value = mantissa(random) * std::pow(10.0, exponent);
      ASSERT_EQ(AmountText(value), ByPicture(value)) << value;
      ASSERT_EQ(AmountText(-value), ByPicture(-value)) << -value;
    }
  }
  // Half cents and their neighbours, and amounts whose seventeenth digit is
  // an exact 5, where the first rounding goes to even.
  for (int cents = 0; cents < 20000; ++cents) {
    const double half = (cents + 0.5) / 100;
    for (const double value : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e9)}) {
      ASSERT_EQ(AmountText(value), ByPicture(value)) << value;
    }
  }
  for (const double value : {1e13 + 0.125, 1e13 + 0.375, 3e13 + 0.625, 1e12 + 0.0625, 1e14 + 0.25,
                             1e14 + 0.75, 9.999999999999999e14, 1.7976931348623157e308}) {
    EXPECT_EQ(AmountText(value), ByPicture(value)) << value;
  }
}

// Amounts at a half cent, a few units of the last place from it and 10^-7
// to 10^-5 cent either side, at every magnitude up to 10^9: where the 16
// digits the register rounds to first decide which way the half goes.
TEST(AmountTextTest, NearHalfCentsAgreeWithThePicture) {
  std::mt19937_64 random(20260105);
  for (double top = 1e-1; top <= 1e9; top *= 10) {
    std::uniform_int_distribution<std::int64_t> cents(0, static_cast<std::int64_t>(top * 100) - 1);
    for (int i = 0; i < 300; ++i) {
      const double half = (static_cast<double>(cents(random)) + 0.5) / 100;
      std::vector<double> values = {half};
      for (const double cent_fraction : {1e-6, 0.9e-6, 1.1e-6, 1e-7, 1e-5}) {
        values.push_back(half + cent_fraction / 100);
        values.push_back(half - cent_fraction / 100);
      }
      double up = half;
      double down = half;
      for (int step = 0; step < 4; ++step) {
        values.push_back(up = std::nextafter(up, 1e300));
        values.push_back(down = std::nextafter(down, 0.0));
      }
      for (const double value : values) {
        ASSERT_EQ(AmountText(value), ByPicture(value)) << value;
        ASSERT_EQ(AmountText(-value), ByPicture(-value)) << -value;
      }
    }
  }
  for (const double value : {12.345, 1.005, 0.125, 2.675, 1e-3, 0.00999, 0.004999, 9999999.994,
                             9999999.995, 9999999.999, 1e7 - 0.005, 1e7, 1e7 + 0.005}) {
    EXPECT_EQ(AmountText(value), ByPicture(value)) << value;
    EXPECT_EQ(AmountText(-value), ByPicture(-value)) << -value;
  }
}

}  // namespace
}  // namespace tillbok
