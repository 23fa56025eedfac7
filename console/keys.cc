#include "console/keys.h"

#include "console/pc_keys.h"

namespace tillbok {

Key FunctionKey(int number) {
  return PcKeyValue(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + number - 1), Held::kNone);
}

Key ApplyCapsLock(Key key, bool caps_lock_on) {
  if (!caps_lock_on || key.size() != 1) return key;
  char& c = key[0];
  if (c >= 'a' && c <= 'z') {
    c = static_cast<char>(c - 'a' + 'A');
  } else if (c >= 'A' && c <= 'Z') {
    c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace tillbok
