#include "console/picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tillbok {
namespace {

// How many places past the field's width a number may need and still be
// written in full after a "%"; beyond that it takes the exponent form.
constexpr int kMostOverflow = 4;

struct Picture {
  std::string_view prefix;
  int positions = 0;  // "#" and "," before the point
  bool grouping = false;
  bool point = false;
  int decimals = 0;
  std::string_view suffix;
};

bool IsFieldChar(char c) { return c == '#' || c == ',' || c == '.'; }

Picture ReadPicture(std::string_view text) {
  Picture picture;
  std::size_t i = 0;
  while (i < text.size() && !IsFieldChar(text[i])) ++i;
  picture.prefix = text.substr(0, i);
  for (; i < text.size() && (text[i] == '#' || text[i] == ','); ++i) {
    ++picture.positions;
    if (text[i] == ',') picture.grouping = true;
  }
  if (i < text.size() && text[i] == '.') {
    picture.point = true;
    for (++i; i < text.size() && text[i] == '#'; ++i) ++picture.decimals;
  }
  picture.suffix = text.substr(i);
  return picture;
}

// A magnitude as 16 significant digits d1 d2 ... d16 meaning
// d1.d2...d16 times ten to `exponent`.
struct SixteenDigits {
  std::string digits;
  int exponent = 0;
};

SixteenDigits ToSixteenDigits(double magnitude) {
  // to_chars rounds correctly and, unlike printf, never uses the locale's point.
  std::array<char, 40> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, 15);
  const std::string_view text(buffer.data(), result.ptr - buffer.data());  // d.ddd...de+XX
  SixteenDigits form;
  form.digits.push_back(text[0]);
  form.digits.append(text.substr(2, 15));
  const std::size_t e = text.find('e');
  const bool negative_exponent = text[e + 1] == '-';
  std::from_chars(text.data() + e + 2, text.data() + text.size(), form.exponent);
  if (negative_exponent) form.exponent = -form.exponent;
  return form;
}

// The first `count` (at least 1) of `digits`, zeros past their end, rounded
// half up on the digit after them. A carry makes the result one digit longer.
std::string RoundDigits(std::string_view digits, int count) {
  std::string kept(digits.substr(0, std::min<std::size_t>(count, digits.size())));
  kept.resize(count, '0');
  if (static_cast<std::size_t>(count) < digits.size() && digits[count] >= '5') {
    int i = count - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept.insert(kept.begin(), '1');
    }
  }
  return kept;
}

std::string Grouped(std::string_view digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

// The digits of an exponent form: `whole` before the point, `decimals` after
// it (the point only with a decimal, or where the picture has one).
struct Mantissa {
  int whole = 0;
  int decimals = 0;
  bool point = false;
};

// The picture's own exponent form: max(P - 1, 0) integer digits and the
// picture's decimals.
Mantissa PictureMantissa(const Picture& picture) {
  Mantissa mantissa{std::max(picture.positions - 1, 0), picture.decimals, picture.point};
  if (mantissa.whole + mantissa.decimals == 0) mantissa.whole = 1;  // no digit place: one anyway
  return mantissa;
}

// "%", the sign place, the mantissa's digits of the value rounded to them,
// "D" and the power of ten that makes them read as the value.
std::string ExponentForm(const Picture& picture, const Mantissa& mantissa,
                         const SixteenDigits& form, bool negative) {
  const int whole = mantissa.whole;
  const int count = whole + mantissa.decimals;
  std::string digits = RoundDigits(form.digits, count);
  int exponent = form.exponent;
  if (static_cast<int>(digits.size()) > count) {
    digits.pop_back();
    ++exponent;
  }
  exponent += 1 - whole;

  std::string text = "%";
  if (picture.positions > 0) {
    text += negative ? '-' : ' ';
  } else if (negative) {
    text += "%-";
  }
  text.append(digits, 0, whole);
  if (mantissa.point) text += '.';
  text.append(digits, whole);
  text += 'D';
  text += exponent < 0 ? '-' : '+';
  const std::string power = std::to_string(std::abs(exponent));
  if (power.size() < 2) text += '0';
  text += power;
  return text;
}

std::string NumberField(const Picture& picture, double value) {
  const bool negative = value < 0;
  const SixteenDigits form = ToSixteenDigits(std::fabs(value));

  // The rounded magnitude in units of the last decimal place: the digits at
  // or above that place, rounded on the one below it.
  const int places = form.exponent + picture.decimals + 1;
  std::string units;
  if (places > 0) {
    units = RoundDigits(form.digits, places);
  } else if (places == 0 && form.digits[0] >= '5') {
    units = "1";
  }
  units.erase(0, std::min(units.find_first_not_of('0'), units.size()));

  const std::size_t decimals = picture.decimals;
  if (units.size() < decimals) units.insert(0, decimals - units.size(), '0');
  const std::string_view integer_digits(units.data(), units.size() - decimals);
  const std::string integer_text =
      picture.grouping ? Grouped(integer_digits) : std::string(integer_digits);
  std::string number = negative ? "-" : "";
  number += integer_text;
  if (picture.point) number += '.';
  number.append(units, units.size() - decimals);

  const int width = static_cast<int>(integer_text.size()) + (negative ? 1 : 0);
  const int room = picture.positions - width;
  if (room >= 0) {
    if (integer_text.empty() && room >= 1) {
      number.insert(negative ? 1 : 0, 1, '0');
      return std::string(room - 1, ' ') + number;
    }
    return std::string(room, ' ') + number;
  }
  if (-room <= kMostOverflow) return "%" + number;
  return ExponentForm(picture, PictureMantissa(picture), form, negative);
}

}  // namespace

std::string IntegerText(std::int16_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string FormatUsing(std::string_view picture_text, double value) {
  const Picture picture = ReadPicture(picture_text);
  std::string text(picture.prefix);
  if (std::isfinite(value)) {
    text += NumberField(picture, value);
  } else {
    const int field_width = picture.positions + (picture.point ? 1 + picture.decimals : 0);
    text += '%';
    text.append(std::max(field_width - 1, 0), ' ');
  }
  text += picture.suffix;
  return text;
}

// Shorter exponent forms drop the decimals first (the point with the last),
// then integer digits, each a power of ten more, down to one digit.
std::string FormatWithin(std::string_view picture_text, double value, int columns) {
  std::string text = FormatUsing(picture_text, value);
  const auto room = static_cast<std::size_t>(std::max(columns, 0));
  if (text.size() <= room) return text;
  // Only blanks follow the "%" of a NaN or infinity.
  if (!std::isfinite(value)) return text.substr(0, room);
  const Picture picture = ReadPicture(picture_text);
  const SixteenDigits form = ToSixteenDigits(std::fabs(value));
  Mantissa mantissa = PictureMantissa(picture);
  for (;;) {
    text = std::string(picture.prefix) + ExponentForm(picture, mantissa, form, value < 0) +
           std::string(picture.suffix);
    if (text.size() <= room) return text;
    if (mantissa.decimals > 0) {
      --mantissa.decimals;
      mantissa.point = mantissa.decimals > 0;
      if (mantissa.whole + mantissa.decimals == 0) mantissa.whole = 1;
    } else if (mantissa.whole > 1) {
      --mantissa.whole;
    } else {
      break;
    }
  }
  // Not even one digit fits: the literals and the "%" that says so.
  const std::size_t mark = picture.prefix.size() + 1;
  return text.substr(0, std::min(mark, room));
}

}  // namespace tillbok
