#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tillbok {

// The most bytes an amount's text takes: a sign, the 309 digits before the
// point of the largest double, the point and two decimals, with room over.
inline constexpr std::size_t kLongestAmountText = 320;

// Writes a finite amount at `out` with two decimals and a point, rounded as
// the register's pictures round it (FormatUsing: 16 significant digits, then
// half away from zero): "12.50", "-0.25", "1234567.00", and returns its end.
// No sign is shown for an amount that rounds to zero. Needs a finite value
// and kLongestAmountText bytes at `out`.
[[gnu::always_inline]] inline char* PutAmount(char* out, double value);

// The same appended to `out`.
void AppendAmount(std::string& out, double value);

std::string AmountText(double value);

namespace amount_text_detail {

inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

inline void PutPair(char* out, std::uint64_t below_hundred) {
  std::memcpy(out, &kDigitPairs[2 * below_hundred], 2);
}

// The whole number in decimal at `out`, and its end. Inline for the
// amounts of a shop, below 10,000.
inline char* PutWhole(char* out, std::uint64_t value) {
  if (value >= 10000) return std::to_chars(out, out + 20, value).ptr;
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    PutPair(out, value);
    return out + 2;
  }
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    PutPair(out + 1, value % 100);
    return out + 3;
  }
  PutPair(out, value / 100);
  PutPair(out + 2, value % 100);
  return out + 4;
}

// `value` to the nearest integer, ties to even, in one instruction where
// the processor has it.
inline std::int64_t Nearest(double value) {
#ifdef __SSE2__
  return _mm_cvtsd_si64(_mm_set_sd(value));
#else
  return std::llrint(value);
#endif
}

// The sign, the cents' digits and the point.
inline char* PutCents(char* out, bool negative, std::uint64_t cents) {
  *out = '-';
  out = PutWhole(out + (negative ? 1 : 0), cents / 100);
  *out = '.';
  PutPair(out + 1, cents % 100);
  return out + 3;
}
// PutAmount for any finite value: the cents in integers, worked out from
// the value's bits.
char* PutAmountExactly(char* out, double value);

}  // namespace amount_text_detail

// Inline, as an export writes ten amounts a sale, many of them zero. Amounts
// from 0.001 to 10^7 that lie clear of a half cent take their cents straight
// from the product by 100: below 10^7 the 16 digits the register rounds to
// first and the product's own rounding each move it less than 10^-7 cent,
// so neither can carry it across the half. The rest are worked out exactly.
[[gnu::always_inline]] inline char* PutAmount(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (magnitude < 1e-3) {
    std::memcpy(out, "0.00", 4);
    return out + 4;
  }
  if (magnitude < 1e7) {
    const double cents = magnitude * 100;
    // To the nearest in one step; the test of the distance below keeps
    // only the cents that rounding half up gives as well.
    const std::int64_t rounded = amount_text_detail::Nearest(cents);
    constexpr double kFurthestClearOfHalf = 0.5 - 1e-6;
    if (std::fabs(cents - static_cast<double>(rounded)) <= kFurthestClearOfHalf && rounded != 0) {
      return amount_text_detail::PutCents(out, value < 0, static_cast<std::uint64_t>(rounded));
    }
  }
  return amount_text_detail::PutAmountExactly(out, value);
}

}  // namespace tillbok
