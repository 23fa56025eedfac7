#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tillbok {

// What sixteen bytes of a stored text need in a CSV field, bit i for byte
// i: `pad` the blanks and NULs that pad a text; `odd` the bytes that cannot
// go in as they are (a control code, DEL, a byte past ASCII, the quote);
// `comma` the commas, which make the field quoted. `pad` is exact; `odd` and
// `comma` may have bits set wrongly, but only above a byte rightly set, so a
// test of all the bits below some length is exact.
struct ByteClasses {
  std::uint32_t pad = 0;
  std::uint32_t odd = 0;
  std::uint32_t comma = 0;
};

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

inline ByteClasses ClassifyWord(std::uint64_t word) {
  // Clearing bit 5 leaves exactly the blank and the NUL zero.
  const std::uint64_t text = NonZeroBytes(word & ~(kOnes * 0x20));
  const std::uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHighBits;
  const std::uint64_t above_tilde = ((word + kOnes) | word) & kHighBits;
  return {HighBitsOf(~text & kHighBits),
          HighBitsOf(below_blank | above_tilde | BytesEqual(word, '"')),
          HighBitsOf(BytesEqual(word, ','))};
}

}  // namespace byte_classes_detail

// The classes of the 16 bytes at `bytes` in plain integers, eight bytes at
// a time, for any processor.
inline ByteClasses ClassifyBytesInWords(const char* bytes) {
  std::uint64_t low;
  std::uint64_t high;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, 8);
  const ByteClasses first = byte_classes_detail::ClassifyWord(low);
  const ByteClasses second = byte_classes_detail::ClassifyWord(high);
  return {first.pad | second.pad << 8, first.odd | second.odd << 8,
          first.comma | second.comma << 8};
}

// The same with the processor's vector instructions where it has them.
#ifdef __SSE2__
inline ByteClasses ClassifyBytes(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto mask = [](__m128i lanes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
  };
  const auto equal = [&](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
  // Printable ASCII: above 0x1F and below 0x7F as signed bytes, which puts
  // the bytes past ASCII below zero.
  const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)),
                                          _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
  return {mask(_mm_or_si128(equal(' '), equal('\0'))),
          ~mask(_mm_andnot_si128(equal('"'), printable)) & 0xFFFF, mask(equal(','))};
}
#else
inline ByteClasses ClassifyBytes(const char* bytes) { return ClassifyBytesInWords(bytes); }
#endif

}  // namespace tillbok
