#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "owner/byte_classes.h"

namespace tillbok {

// The bytes MaskCardBlock reads and writes.
inline constexpr int kCardBlockBytes = 2 * kClassifiedBytes;

namespace masked_card_detail {

// An "X" in place of each byte of `block` whose bit is set in `bits`.
#ifdef __SSE2__
// A block at a time: the bits spread to their bytes and tested there.
inline void PutXs(char* block, std::uint32_t bits) {
  const __m128i select = _mm_set1_epi64x(0x8040201008040201);
  for (int half = 0; half < 2; ++half) {
    const std::uint64_t low = (bits >> (16 * half)) & 0xFF;
    const std::uint64_t high = (bits >> (16 * half + 8)) & 0xFF;
    const __m128i spread = _mm_set_epi64x(static_cast<long long>(high * 0x0101010101010101),
                                          static_cast<long long>(low * 0x0101010101010101));
    const __m128i chosen = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
    auto* at = reinterpret_cast<__m128i*>(block + kClassifiedBytes * half);
    const __m128i kept = _mm_andnot_si128(chosen, _mm_loadu_si128(at));
    _mm_storeu_si128(at, _mm_or_si128(kept, _mm_and_si128(chosen, _mm_set1_epi8('X'))));
  }
}
#else
inline void PutXs(char* block, std::uint32_t bits) {
  for (; bits != 0; bits &= bits - 1) block[std::countr_zero(bits)] = 'X';
}
#endif

}  // namespace masked_card_detail

// A stored card number masked as the receipt masks it (MaskedCardText):
// every character but the last `keep` that are not blanks made an "X", the
// blanks left. Copies the kCardBlockBytes at `field` to `block` and masks
// the first `width` of them (at most kCardBlockBytes). Inline, and 16 bytes
// at a time: an export masks every sale's card number.
inline void MaskCardBlock(const char* field, int width, int keep, char* block) {
  std::memcpy(block, field, kCardBlockBytes);
  std::uint32_t masked = ~(BlankBytes(field) | BlankBytes(field + kClassifiedBytes) << 16) &
                         static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
  for (int kept = 0; kept < keep && masked != 0; ++kept) {
    masked &= ~(std::uint32_t{1} << (std::bit_width(masked) - 1));
  }
  masked_card_detail::PutXs(block, masked);
}

}  // namespace tillbok
