// The screen image loader over any file: never a write outside the screen's
// 4,000 bytes, whatever the header's offset and length say.
#include <cstdint>
#include <span>

#include "console/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tillbok::TextScreen screen;
  const std::span<const std::uint8_t> file(data, size);
  tillbok::CopyImage(file, -1, screen);
  tillbok::CopyImage(file, 0, screen);
  return 0;
}
