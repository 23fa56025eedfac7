#include "console/typed_number.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace tillbok {
namespace {

constexpr TypedNumber kNotNumber{TypedNumberKind::kNotNumber, 0.0};
constexpr TypedNumber kOverflow{TypedNumberKind::kOverflow, 0.0};

// Exponents are clamped here while read: far beyond any double either way.
constexpr std::int64_t kExponentClamp = 1'000'000'000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t CountDigits(std::string_view text, std::size_t from, bool (*is_digit)(char)) {
  std::size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - from;
}

// Hexadecimal digits without prefix as the nearest double. from_chars rounds
// them correctly, and a result out of range can only be too large.
TypedNumber FromHexDigits(std::string_view digits) {
  double value = 0;
  const auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
  if (result.ec == std::errc::result_out_of_range) return kOverflow;
  return {TypedNumberKind::kNumber, value};
}

// Octal digits re-read as hexadecimal, three bits at a time, so that long
// ones are rounded as exactly as hexadecimal ones.
TypedNumber FromOctalDigits(std::string_view digits) {
  std::string bits;
  for (const char c : digits) {
    const int digit = c - '0';
    for (int shift = 2; shift >= 0; --shift) bits.push_back((digit >> shift) & 1 ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    int nibble = 0;
    for (std::size_t j = i; j < i + 4; ++j) nibble = nibble * 2 + (bits[j] - '0');
    hex.push_back("0123456789ABCDEF"[nibble]);
  }
  return FromHexDigits(hex);
}

// What follows "&": "H" and hexadecimal digits or "O" and octal digits.
TypedNumber ParseRadixInteger(std::string_view text) {
  if (text.empty()) return kNotNumber;
  const char letter = text[0];
  const std::string_view digits = text.substr(1);
  if (letter == 'H' || letter == 'h') {
    if (digits.empty() || CountDigits(digits, 0, IsHexDigit) != digits.size()) return kNotNumber;
    return FromHexDigits(digits);
  }
  if (letter == 'O' || letter == 'o') {
    if (digits.empty() || CountDigits(digits, 0, IsOctalDigit) != digits.size()) return kNotNumber;
    return FromOctalDigits(digits);
  }
  return kNotNumber;
}

TypedNumber ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') ++i;

  const std::size_t mantissa_start = i;
  const std::size_t whole_digits = CountDigits(text, i, IsDigit);
  i += whole_digits;
  std::size_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    fraction_digits = CountDigits(text, i + 1, IsDigit);
    i += 1 + fraction_digits;
  }
  if (whole_digits + fraction_digits == 0) return kNotNumber;
  const std::string_view mantissa = text.substr(mantissa_start, i - mantissa_start);

  bool exponent_negative = false;
  std::string_view exponent_digits;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    const std::size_t count = CountDigits(text, i, IsDigit);
    if (count == 0) return kNotNumber;
    exponent_digits = text.substr(i, count);
    i += count;
  }
  if (i != text.size()) return kNotNumber;

  // The power of ten of the leading nonzero digit, roughly: enough to tell a
  // number too large from one too small when the conversion is out of range.
  const std::size_t first_nonzero = mantissa.find_first_not_of("0.");
  if (first_nonzero == std::string_view::npos) return {TypedNumberKind::kNumber, 0.0};
  std::int64_t exponent = 0;
  for (const char c : exponent_digits) {
    exponent = std::min(exponent * 10 + (c - '0'), kExponentClamp);
  }
  if (exponent_negative) exponent = -exponent;
  const std::int64_t point = static_cast<std::int64_t>(whole_digits);
  const std::int64_t leading = static_cast<std::int64_t>(first_nonzero);
  const std::int64_t magnitude =
      exponent + (leading < point ? point - leading : point - leading + 1);

  // from_chars takes no "+" and no "D", so it gets the digits rewritten.
  std::string plain(mantissa);
  if (!exponent_digits.empty()) {
    plain += exponent_negative ? "e-" : "e";
    plain += exponent_digits;
  }
  double value = 0;
  const auto result =
      std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    return magnitude > 0 ? kOverflow : TypedNumber{TypedNumberKind::kNumber, 0.0};
  }
  return {TypedNumberKind::kNumber, negative ? -value : value};
}

}  // namespace

TypedNumber ParseTypedNumber(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty()) return {TypedNumberKind::kNumber, 0.0};
  if (line[0] == '&') return ParseRadixInteger(line.substr(1));
  return ParseDecimal(line);
}

}  // namespace tillbok
