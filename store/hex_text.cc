/*
 * Turns bytes into lowercase hex text, high four bits first, so the byte 0x0a gives "0a", its zero
 * kept.
 */
#include "store/hex_text.h"

#include <string_view>

namespace tillbok {

std::string HexText(std::span<const unsigned char> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace tillbok
