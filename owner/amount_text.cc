#include "owner/amount_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/picture.h"

namespace tillbok {
namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The rounded amount in cents, worked out in integers: exact where
// FormatUsing goes through decimal text, and many times faster, which an
// export of thousands of sales needs. Empty outside 0.001 to 10^15, where the
// exact products would not fit in 128 bits.
std::optional<std::uint64_t> FastCents(double magnitude) {
  if (!(magnitude >= 1e-3 && magnitude < 1e15)) return std::nullopt;
  // magnitude = mantissa / 2^shift, exactly: a normal double's 53 bits.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased_exponent = static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased_exponent;
  // decimal_exponent: magnitude is d.ddd times ten to it. First a guess
  // from the binary exponent (log10 2 is 0.30103), put right below.
  int decimal_exponent = (biased_exponent - 1023) * 30103 / 100000;
  Wide scaled;  // magnitude times ten to (15 - decimal_exponent), times 2^shift
  for (;;) {
    scaled = Wide{mantissa} * kPowersOfTen[15 - decimal_exponent];
    if (scaled < (Wide{kPowersOfTen[15]} << shift)) {
      --decimal_exponent;
    } else if (scaled >= (Wide{kPowersOfTen[16]} << shift)) {
      ++decimal_exponent;
    } else {
      break;
    }
  }
  // The 16 significant digits, rounded to nearest with ties to even as the
  // decimal conversion rounds.
  std::uint64_t digits = static_cast<std::uint64_t>(scaled >> shift);
  const Wide rest = scaled & ((Wide{1} << shift) - 1);
  const Wide half = Wide{1} << (shift - 1);
  if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  if (digits == kPowersOfTen[16]) {
    digits = kPowersOfTen[15];
    ++decimal_exponent;
  }
  // Digits below the cent: rounded half up on the first of them.
  const int below_cents = 13 - decimal_exponent;
  if (below_cents <= 0) return digits * kPowersOfTen[-below_cents];
  const std::uint64_t tenths_of_cents = digits / kPowersOfTen[below_cents - 1];
  return tenths_of_cents / 10 + (tenths_of_cents % 10 >= 5 ? 1 : 0);
}

// The same through the register's own picture, wide enough for any double.
std::string PictureAmount(double value) {
  static const std::string kWidePicture = std::string(320, '#') + ".##";
  std::string text = FormatUsing(kWidePicture, value);
  text.erase(0, text.find_first_not_of(' '));
  if (text == "-0.00") text = "0.00";
  return text;
}

constexpr std::string_view kZero = "0.00";

}  // namespace

namespace amount_text_detail {

char* PutAmountExactly(char* out, double value) {
  const double magnitude = std::fabs(value);
  const std::optional<std::uint64_t> cents =
      magnitude < 1e-3 ? std::uint64_t{0} : FastCents(magnitude);
  if (!cents) {
    const std::string text = PictureAmount(value);
    return std::copy(text.begin(), text.end(), out);
  }
  if (*cents == 0) return std::copy(kZero.begin(), kZero.end(), out);
  return PutCents(out, value < 0, *cents);
}

}  // namespace amount_text_detail

void AppendAmount(std::string& out, double value) {
  std::array<char, kLongestAmountText> text;
  out.append(text.data(), PutAmount(text.data(), value));
}

std::string AmountText(double value) {
  std::string text;
  AppendAmount(text, value);
  return text;
}

}  // namespace tillbok
