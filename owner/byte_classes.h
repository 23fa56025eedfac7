#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tillbok {

// What sixteen bytes of a stored text need in a CSV field, bit i for byte i
// of the block, each class asked for on its own: most texts need only the
// first answer or two.
//   pad      the blanks and NULs that pad a text (exact);
//   special  the bytes that cannot go in as they are, or make the field
//            quoted: a control code, DEL, a byte past ASCII, the quote, the
//            comma;
//   odd      the same but the comma: the bytes that need more than quotes;
//   blank    the blanks alone (exact).
// `special` and `odd` may have bits set wrongly, but only above a byte
// rightly set, so a test of all the bits below some length is exact.
inline constexpr int kClassifiedBytes = 16;

namespace byte_classes_detail {

// The word tests read the first byte lowest.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of each byte that is not zero.
inline std::uint64_t NonZeroBytes(std::uint64_t word) {
  return (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The high bit of each byte equal to `byte`, and perhaps of bytes above one.
inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t differ = word ^ (kOnes * byte);
  return (differ - kOnes) & ~differ & kHighBits;
}

// The high bits of the bytes, one bit per byte.
inline std::uint32_t HighBitsOf(std::uint64_t high_bits) {
  return static_cast<std::uint32_t>(((high_bits >> 7) * 0x0102040810204080) >> 56);
}

inline std::uint64_t PadInWord(std::uint64_t word) {
  // Clearing bit 5 leaves exactly the blank and the NUL zero.
  return ~NonZeroBytes(word & ~(kOnes * 0x20)) & kHighBits;
}

inline std::uint64_t BlankInWord(std::uint64_t word) {
  return ~NonZeroBytes(word ^ (kOnes * ' ')) & kHighBits;
}

inline std::uint64_t OddInWord(std::uint64_t word) {
  const std::uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHighBits;
  const std::uint64_t above_tilde = ((word + kOnes) | word) & kHighBits;
  return below_blank | above_tilde | BytesEqual(word, '"');
}

// A block's class from its two words.
template <typename Class>
std::uint32_t InWords(const char* bytes, Class of_word) {
  std::uint64_t low;
  std::uint64_t high;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, 8);
  return HighBitsOf(of_word(low)) | HighBitsOf(of_word(high)) << 8;
}

}  // namespace byte_classes_detail

// The classes in plain integers, eight bytes at a time, for any processor.
inline std::uint32_t PadBytesInWords(const char* bytes) {
  return byte_classes_detail::InWords(bytes, byte_classes_detail::PadInWord);
}
inline std::uint32_t BlankBytesInWords(const char* bytes) {
  return byte_classes_detail::InWords(bytes, byte_classes_detail::BlankInWord);
}
inline std::uint32_t OddBytesInWords(const char* bytes) {
  return byte_classes_detail::InWords(bytes, byte_classes_detail::OddInWord);
}
inline std::uint32_t SpecialBytesInWords(const char* bytes) {
  return byte_classes_detail::InWords(bytes, [](std::uint64_t word) {
    return byte_classes_detail::OddInWord(word) | byte_classes_detail::BytesEqual(word, ',');
  });
}

// The same with the processor's vector instructions where it has them.
#ifdef __SSE2__
namespace byte_classes_detail {

inline __m128i Load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
inline std::uint32_t Mask(__m128i lanes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
}
// Printable ASCII: one added, the bytes from 0x20 to 0x7E are the ones above
// 0x20 as signed bytes (DEL and the bytes past ASCII go below zero).
inline __m128i Printable(__m128i block) {
  return _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
}
inline __m128i Equal(__m128i block, char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); }

}  // namespace byte_classes_detail

inline std::uint32_t PadBytes(const char* bytes) {
  using namespace byte_classes_detail;
  // Setting bit 5 makes exactly the blank and the NUL a blank.
  return Mask(Equal(_mm_or_si128(Load(bytes), _mm_set1_epi8(0x20)), ' '));
}
inline std::uint32_t BlankBytes(const char* bytes) {
  using namespace byte_classes_detail;
  return Mask(Equal(Load(bytes), ' '));
}
inline std::uint32_t OddBytes(const char* bytes) {
  using namespace byte_classes_detail;
  const __m128i block = Load(bytes);
  return ~Mask(_mm_andnot_si128(Equal(block, '"'), Printable(block))) & 0xFFFF;
}
inline std::uint32_t SpecialBytes(const char* bytes) {
  using namespace byte_classes_detail;
  const __m128i block = Load(bytes);
  const __m128i quote_or_comma = _mm_or_si128(Equal(block, '"'), Equal(block, ','));
  return ~Mask(_mm_andnot_si128(quote_or_comma, Printable(block))) & 0xFFFF;
}
#else
inline std::uint32_t PadBytes(const char* bytes) { return PadBytesInWords(bytes); }
inline std::uint32_t BlankBytes(const char* bytes) { return BlankBytesInWords(bytes); }
inline std::uint32_t OddBytes(const char* bytes) { return OddBytesInWords(bytes); }
inline std::uint32_t SpecialBytes(const char* bytes) { return SpecialBytesInWords(bytes); }
#endif

// The classes of a block for PutCsvText, 16 bytes at a time.
struct Blocks16 {
  static constexpr std::size_t kBytes = kClassifiedBytes;
  static std::uint32_t Pad(const char* bytes) { return PadBytes(bytes); }
  static std::uint32_t Special(const char* bytes) { return SpecialBytes(bytes); }
  static std::uint32_t Odd(const char* bytes) { return OddBytes(bytes); }
};

}  // namespace tillbok
