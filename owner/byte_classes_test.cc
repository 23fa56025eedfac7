#include "owner/byte_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace tillbok {
namespace {

bool IsPad(char c) { return c == ' ' || c == '\0'; }
bool IsOdd(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte >= 0x7F || c == '"';
}

// Blocks of the bytes at the edges of each class, in every mix.
TEST(ByteClassesTest, BothWaysClassifyEveryByteBelowAnyLength) {
  static const std::string kBytes("  \0\0AZ~,,\"\x1F\x7F\x80\xFF\x21\x2B\x2D\x5F", 18);
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    std::array<char, kClassifiedBytes> block;
    for (char& c : block) c = kBytes[pick(random)];
    for (const auto& [name, classes] : {std::pair{"vector", ClassifyBytes(block.data())},
                                        std::pair{"words", ClassifyBytesInWords(block.data())}}) {
      std::uint32_t pad = 0;
      bool odd = false;
      bool comma = false;
      for (int length = 0; length <= kClassifiedBytes; ++length) {
        const std::uint32_t below = (std::uint32_t{1} << length) - 1;
        ASSERT_EQ((classes.odd & below) != 0, odd) << name << ", block " << i << ", " << length;
        ASSERT_EQ((classes.comma & below) != 0, comma) << name << ", block " << i << ", " << length;
        if (length == kClassifiedBytes) break;
        pad |= IsPad(block[length]) ? std::uint32_t{1} << length : 0;
        odd |= IsOdd(block[length]);
        comma |= block[length] == ',';
      }
      ASSERT_EQ(classes.pad, pad) << name << ", block " << i;
    }
  }
}

}  // namespace
}  // namespace tillbok
