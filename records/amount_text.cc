#include "records/amount_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace tillbok {

std::string AmountText(double value) {
  // The 16 significant digits as FormatUsing takes them: d.ddd...de+XX.
  std::array<char, 32> buffer;
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                        std::fabs(value), std::chars_format::scientific, 15)
                              .ptr;
  std::array<char, 16> digits;
  digits[0] = buffer[0];
  std::copy_n(buffer.data() + 2, 15, digits.data() + 1);
  // After the digits: "e", the sign and the power of ten.
  const char* const power = buffer.data() + 17;
  int exponent = 0;
  std::from_chars(power + 2, end, exponent);
  if (power[1] == '-') exponent = -exponent;

  // The digits down to the cents, zeros past the sixteenth, rounded half up
  // on the digit after them.
  const int places = exponent + 3;
  std::string cents;
  if (places > 0) {
    cents.assign(digits.data(), std::min<std::size_t>(static_cast<std::size_t>(places), 16));
    cents.resize(static_cast<std::size_t>(places), '0');
    if (places < static_cast<int>(digits.size()) &&
        digits[static_cast<std::size_t>(places)] >= '5') {
      std::size_t i = cents.size();
      for (; i > 0 && cents[i - 1] == '9'; --i) cents[i - 1] = '0';
      if (i > 0) {
        ++cents[i - 1];
      } else {
        cents.insert(cents.begin(), '1');
      }
    }
  } else if (places == 0 && digits[0] >= '5') {
    cents = "1";
  }
  cents.erase(0, cents.find_first_not_of('0'));
  if (cents.empty()) return "0.00";
  if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
  std::string text = value < 0 ? "-" : "";
  text.append(cents, 0, cents.size() - 2);
  text += '.';
  text.append(cents, cents.size() - 2, 2);
  return text;
}

Cents ReceiptCents(double amount) {
  const std::string text = AmountText(amount);
  Cents cents = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
  }
  return text.starts_with('-') ? -cents : cents;
}

}  // namespace tillbok
