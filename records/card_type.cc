#include "records/card_type.h"

#include <cstdint>

#include "console/cp437.h"

namespace tillbok {

std::string FoldedCardType(std::string_view stored) {
  std::string folded;
  for (const char c : stored) {
    if (c == ' ') {
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    const std::uint8_t other = Cp437OtherCase(byte);
    // Of a letter's two forms the capital comes first in Unicode.
    folded += static_cast<char>(Cp437ToUnicode(other) < Cp437ToUnicode(byte) ? other : byte);
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

}  // namespace tillbok
