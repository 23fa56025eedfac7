#pragma once

#include <cstddef>
#include <cstdint>

// The byte classes 32 bytes at a time with AVX2, on x86-64 processors that
// have it: the functions carry the instruction set themselves, so the rest
// of the program is built for any x86-64 and runs them only where
// ProcessorHasAvx2().
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TILLBOK_WIDE_BLOCKS 1
#include <immintrin.h>

namespace tillbok {

bool ProcessorHasAvx2();

// As Blocks16 (owner/byte_classes.h), a bit for each of 32 bytes.
struct Blocks32 {
  static constexpr std::size_t kBytes = 32;

  [[gnu::target("avx2")]] static std::uint32_t Pad(const char* bytes) {
    return Mask(_mm256_cmpeq_epi8(_mm256_or_si256(Load(bytes), _mm256_set1_epi8(0x20)),
                                  _mm256_set1_epi8(' ')));
  }
  [[gnu::target("avx2")]] static std::uint32_t Special(const char* bytes) {
    const __m256i block = Load(bytes);
    const __m256i quote_or_comma = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('"')),
                                                   _mm256_cmpeq_epi8(block, _mm256_set1_epi8(',')));
    return ~Mask(_mm256_andnot_si256(quote_or_comma, Printable(block)));
  }
  [[gnu::target("avx2")]] static std::uint32_t Odd(const char* bytes) {
    const __m256i block = Load(bytes);
    return ~Mask(
        _mm256_andnot_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('"')), Printable(block)));
  }

 private:
  [[gnu::target("avx2")]] static __m256i Load(const char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  [[gnu::target("avx2")]] static std::uint32_t Mask(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
  }
  // As Blocks16's: one added, printable ASCII is above 0x20 as signed bytes.
  [[gnu::target("avx2")]] static __m256i Printable(__m256i block) {
    return _mm256_cmpgt_epi8(_mm256_add_epi8(block, _mm256_set1_epi8(1)), _mm256_set1_epi8(0x20));
  }
};

}  // namespace tillbok
#endif
