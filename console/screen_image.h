#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/text_screen.h"

namespace tillbok {

// The screen image file: a 7-byte header, then `length` screen bytes.
inline constexpr int kImageHeaderBytes = 7;
inline constexpr std::uint8_t kImageMarker = 0xFD;
inline constexpr std::uint16_t kImageSegment = 0xB800;

struct ImageHeader {
  std::uint8_t marker;
  std::uint16_t segment;
  std::uint16_t start;
  std::uint16_t length;
};

// The header bytes, little-endian.
std::string EncodeImageHeader(const ImageHeader& header);

// Copies an image file's bytes into screen memory from `destination` on
// (byte 0, or the header's start offset when `destination` is negative).
// Bytes beyond the 4000th are dropped. Returns false when the file is shorter
// than its header or its stated length; what was present is copied still.
bool CopyImage(std::span<const std::uint8_t> file, int destination, TextScreen& screen);

}  // namespace tillbok
