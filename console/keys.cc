/*
 * Builds function key values from the PC key table and swaps letter case for Caps Lock.
 */
#include "console/keys.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace tillbok {

Key FunctionKey(int number) {
  if (number < 1 || number > 12) {
    throw std::out_of_range("no function key F" + std::to_string(number));
  }
  // Relies on kF1 to kF12 being consecutive in PcKey.
  return PcKeyValue(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + number - 1), Held::kNone);
}

Key ApplyCapsLock(Key key, bool caps_lock_on) {
  // Extended keys hold two characters, so their scan codes are never swapped as letters.
  if (!caps_lock_on || key.size() != 1) return key;
  key[0] = static_cast<char>(Cp437OtherCase(static_cast<std::uint8_t>(key[0])));
  return key;
}

}  // namespace tillbok
