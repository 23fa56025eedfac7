#pragma once

#include <span>
#include <string>

namespace tillbok {

// Bytes as small hex digits, two a byte ("00ff"): how the till's identity
// and its record digests are written as text.
std::string HexText(std::span<const unsigned char> bytes);

}  // namespace tillbok
