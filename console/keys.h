#pragma once

#include <string>
#include <string_view>

namespace tillbok {

// A key value: one character for an ordinary key, or code 0 followed by the
// PC scan code for an extended key. Empty when no key was waiting.
using Key = std::string;

inline constexpr char kEnterCode = 13;
inline constexpr char kBackspaceCode = 8;
inline constexpr char kTabCode = 9;
inline constexpr char kEscapeCode = 27;
inline constexpr char kBreakCode = 3;  // Ctrl+C

// Extended keys: code 0, then the scan code.
inline constexpr std::string_view ArrowLeft{"\0K", 2};
inline constexpr std::string_view ArrowRight{"\0M", 2};
inline constexpr std::string_view kArrowUp{"\0H", 2};
inline constexpr std::string_view kArrowDown{"\0P", 2};
inline constexpr std::string_view kHomeKey{"\0G", 2};
inline constexpr std::string_view kEndKey{"\0O", 2};
inline constexpr std::string_view kPageUpKey{"\0I", 2};
inline constexpr std::string_view kPageDownKey{"\0Q", 2};
inline constexpr std::string_view kInsertKey{"\0R", 2};
inline constexpr std::string_view kDeleteKey{"\0S", 2};

// A character the keyboard cannot deliver: one with no place in code page
// 437, such as the euro sign. Scan code 255 belongs to no PC key, so every
// screen takes it as a wrong key; typed entry refuses it with the bell.
inline constexpr std::string_view kUnknownKey{"\0\xFF", 2};

// F1 to F12 by number 1 to 12: scan codes 59 to 68 (";" to "D"), 133, 134.
// The scan codes of every extended key are in console/pc_keys.h.
Key FunctionKey(int number);

// What a PC keyboard delivers for a typed letter while Caps Lock is on: the
// letter with its case swapped, "é" as "É" as well as "a" as "A"
// (Cp437OtherCase). Other keys are left as they are.
Key ApplyCapsLock(Key key, bool caps_lock_on);

}  // namespace tillbok
