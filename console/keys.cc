#include "console/keys.h"

namespace tillbok {

Key FunctionKey(int number) {
  const int scan = number <= 10 ? 58 + number : 122 + number;
  return Key{'\0', static_cast<char>(scan)};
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
