/*
 * Packs and unpacks a screen image whose header is a marker byte at offset 0 and three
 * little-endian words at 1, 3 and 5.
 */
#include "console/screen_image.h"

namespace tillbok {

namespace {

std::uint16_t Word(std::span<const std::uint8_t> bytes, int at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void PutWord(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

std::string EncodeImageHeader(const ImageHeader& header) {
  std::string out(1, static_cast<char>(header.marker));
  PutWord(out, header.segment);
  PutWord(out, header.start);
  PutWord(out, header.length);
  return out;
}

bool CopyImage(std::span<const std::uint8_t> file, int destination, TextScreen& screen) {
  if (file.size() < kImageHeaderBytes) return false;
  const int start = destination < 0 ? Word(file, 3) : destination;
  const std::size_t length = Word(file, 5);
  const auto cells = file.subspan(kImageHeaderBytes);
  // A truncated file copies only what it holds.
  const std::size_t present = std::min(length, cells.size());
  auto memory = screen.memory();
  // Running off the end of the screen is no failure: 20 bytes for offset 3990 store 10 and still
  // return true.
  for (std::size_t i = 0; i < present && start + i < memory.size(); ++i) {
    memory[start + i] = cells[i];
  }
  return present == length;
}

}  // namespace tillbok
