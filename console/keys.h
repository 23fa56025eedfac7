#pragma once

#include <string>
#include <string_view>

namespace tillbok {

// A key value: one character for an ordinary key, or code 0 followed by the
// PC scan code for an extended key. Empty when no key was waiting.
using Key = std::string;

// Every named key value is a constant named for its key as ArrowLeft and
// ArrowRight are: the arrows Arrow..., every other key ...Key; F1 to F12 come
// from FunctionKey.
inline constexpr std::string_view EnterKey{"\r"};
inline constexpr std::string_view BackspaceKey{"\b"};
inline constexpr std::string_view TabKey{"\t"};
inline constexpr std::string_view EscapeKey{"\x1b"};
inline constexpr std::string_view BreakKey{"\x03"};  // Ctrl+C

// Extended keys: code 0, then the scan code.
inline constexpr std::string_view ArrowLeft{"\0K", 2};
inline constexpr std::string_view ArrowRight{"\0M", 2};
inline constexpr std::string_view ArrowUp{"\0H", 2};
inline constexpr std::string_view ArrowDown{"\0P", 2};
inline constexpr std::string_view HomeKey{"\0G", 2};
inline constexpr std::string_view EndKey{"\0O", 2};
inline constexpr std::string_view PageUpKey{"\0I", 2};
inline constexpr std::string_view PageDownKey{"\0Q", 2};
inline constexpr std::string_view InsertKey{"\0R", 2};
inline constexpr std::string_view DeleteKey{"\0S", 2};

// A character the keyboard cannot deliver: one with no place in code page
// 437, such as the euro sign. Scan code 255 belongs to no PC key, so every
// screen takes it as a wrong key; typed entry refuses it with the bell.
inline constexpr std::string_view UnknownKey{"\0\xFF", 2};

// F1 to F12 by number 1 to 12: scan codes 59 to 68 (";" to "D"), 133, 134;
// std::out_of_range for any other number. The scan codes of every extended
// key are in console/pc_keys.h.
Key FunctionKey(int number);

// What a PC keyboard delivers for a typed letter while Caps Lock is on: the
// letter with its case swapped, "é" as "É" as well as "a" as "A"
// (Cp437OtherCase). Other keys are left as they are.
Key ApplyCapsLock(Key key, bool caps_lock_on);

}  // namespace tillbok
