#pragma once

#include <string>
#include <string_view>

namespace tillbok {

// A card type as the report groups it: blanks at either end dropped, each
// run of blanks within it one blank, every letter a capital ("visa " and
// "VISA" are one). Code page 437 bytes.
std::string FoldedCardType(std::string_view stored);

}  // namespace tillbok
