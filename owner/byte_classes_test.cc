/*
 * Checks the byte classes of 16-byte blocks against plain tests of one byte at a time, on random
 * blocks drawn from bytes at the edges of the classes. The vector and the word forms go through
 * the same checks. Where wide blocks are built, each 32-byte mask must equal two 16-byte masks
 * joined.
 */
#include "owner/byte_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "owner/wide_byte_classes.h"

namespace tillbok {
namespace {

bool IsPad(char c) { return c == ' ' || c == '\0'; }
// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative.
bool IsOdd(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte >= 0x7F || c == '"';
}

// Blocks of the bytes at the edges of each class, in every mix.
TEST(ByteClassesTest, BothWaysClassifyEveryByteBelowAnyLength) {
  // The length is given because the text holds NULs and would otherwise end at the first. 0x2D
  // differs from the comma in its lowest bit alone, so right above a comma the word form marks it
  // wrongly, as the header allows.
  static const std::string kBytes("  \0\0AZ~,,\"\x1F\x7F\x80\xFF\x21\x2B\x2D\x5F", 18);
  // A fixed seed gives the same blocks on each run, so the block number in a failure can be found
  // again.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  struct Classes {
    std::uint32_t pad;
    std::uint32_t odd;
    std::uint32_t special;
    std::uint32_t blank;
  };
  for (int i = 0; i < 20000; ++i) {
    std::array<char, kClassifiedBytes> block;
    for (char& c : block) c = kBytes[pick(random)];
    const char* bytes = block.data();
    for (const auto& [name, classes] :
         {std::pair{"vector", Classes{PadBytes(bytes), OddBytes(bytes), SpecialBytes(bytes),
                                      BlankBytes(bytes)}},
          std::pair{"words", Classes{PadBytesInWords(bytes), OddBytesInWords(bytes),
                                     SpecialBytesInWords(bytes), BlankBytesInWords(bytes)}}}) {
      std::uint32_t pad = 0;
      std::uint32_t blank = 0;
      bool odd = false;
      bool special = false;
      // `odd` and `special` describe the bytes below `length`: they are compared first and then
      // take in the byte at `length`.
      for (int length = 0; length <= kClassifiedBytes; ++length) {
        // Length 0 gives no bits, 3 gives binary 111, and 16 gives 0xFFFF.
        const std::uint32_t below = (std::uint32_t{1} << length) - 1;
        ASSERT_EQ((classes.odd & below) != 0, odd) << name << ", block " << i << ", " << length;
        ASSERT_EQ((classes.special & below) != 0, special)
            << name << ", block " << i << ", " << length;
        // The full length has been compared by now, and the block has no byte 16 to read.
        if (length == kClassifiedBytes) break;
        pad |= IsPad(block[length]) ? std::uint32_t{1} << length : 0;
        blank |= block[length] == ' ' ? std::uint32_t{1} << length : 0;
        odd |= IsOdd(block[length]);
        special |= IsOdd(block[length]) || block[length] == ',';
      }
      // Pad and blank are exact classes, so the whole masks are compared, not just whether a bit
      // is set.
      ASSERT_EQ(classes.pad, pad) << name << ", block " << i;
      ASSERT_EQ(classes.blank, blank) << name << ", block " << i;
    }
  }
}

#ifdef TILLBOK_WIDE_BLOCKS
// Where the processor has AVX2, 32 bytes at a time give the bits of two
// blocks of 16.
TEST(ByteClassesTest, WideBlocksAreTwoBlocksOfSixteen) {
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  static const std::string kBytes("  \0\0AZ~,,\"\x1F\x7F\x80\xFF\x21\x2B\x2D\x5F", 18);
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  // Bit i stands for byte i, so the second block's bits move up to 16 to 31.
  const auto two = [](auto of_16, const char* bytes) {
    return of_16(bytes) | of_16(bytes + 16) << 16;
  };
  for (int i = 0; i < 20000; ++i) {
    std::array<char, 32> block;
    for (char& c : block) c = kBytes[pick(random)];
    const char* bytes = block.data();
    ASSERT_EQ(Blocks32::Pad(bytes), two(Blocks16::Pad, bytes)) << i;
    ASSERT_EQ(Blocks32::Special(bytes), two(Blocks16::Special, bytes)) << i;
    ASSERT_EQ(Blocks32::Odd(bytes), two(Blocks16::Odd, bytes)) << i;
  }
}
#endif

}  // namespace
}  // namespace tillbok
