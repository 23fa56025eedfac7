#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "owner/byte_classes.h"
#include "program/record_file.h"

namespace tillbok {

// A stored text without the blanks and NULs that pad it to its field.
std::string_view Unpadded(std::string_view stored);

// The room PutCsvText needs at `out` for a field of `width` bytes: three
// bytes of UTF-8 for each character, the quotes and a formula's apostrophe
// around it and the whole blocks it copies at a time.
constexpr std::size_t CsvTextRoom(std::size_t width) { return 3 * width + 32; }

// Whether a spreadsheet would run a cell that begins with the byte `first`
// as a formula. The one place that decides it: every text cell whose first
// written byte is one of these is written after an apostrophe, which keeps
// it a text.
constexpr bool StartsFormula(char first) {
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
         first == '\r';
}

namespace csv_text_detail {

// The field a byte at a time, for the texts that hold more than plain bytes
// and commas, and those whose blocks would reach past their record.
char* PutEachByte(char* out, std::string_view text);

// An apostrophe at `out` when the text's first written byte `first`
// StartsFormula; returns where the text goes.
inline char* PutFormulaGuard(char* out, char first) {
  *out = '\'';
  return out + (StartsFormula(first) ? 1 : 0);
}

// The low `count` bits, for count below 64.
constexpr std::uint64_t LowBits(std::size_t count) { return (std::uint64_t{1} << count) - 1; }

}  // namespace csv_text_detail

// Writes the text of `field` in `record` as one CSV field at `out` and
// returns its end: the text Unpadded, its code page 437 characters in UTF-8,
// after an apostrophe when it StartsFormula, quoted when it holds a comma or
// a quote, its quotes doubled. The glyphs of the control codes are drawn
// characters, so no line end can come out of a stored text. `Blocks`
// classifies the bytes a block at a time (16 in Blocks16, 32 in Blocks32);
// fastest when the record goes on to the field's end rounded up to a whole
// block. Needs CsvTextRoom(field.width) bytes at `out`; those past the end
// it returns are left undefined. Inline, so that each field's blocks are
// worked out where it is known: an export writes every field of up to
// 9,999 sales.
template <typename Blocks = Blocks16>
[[gnu::always_inline]] inline char* PutCsvText(char* out, std::string_view record, Field field) {
  using csv_text_detail::LowBits;
  constexpr std::size_t kBlockBytes = Blocks::kBytes;
  const auto width = static_cast<std::size_t>(field.width);
  const std::size_t blocks = (width + kBlockBytes - 1) / kBlockBytes;
  const char* text = record.data() + field.offset;
  // So that a bit for each byte of the blocks fits in a word.
  constexpr std::size_t kMostWidth = 63;
  if (width > kMostWidth ||
      static_cast<std::size_t>(field.offset) + blocks * kBlockBytes > record.size()) {
    return csv_text_detail::PutEachByte(out, Unpadded(std::string_view(text, width)));
  }
  // Whole blocks classified and copied, a class at a time and only over the
  // blocks that hold the first `bytes`: many texts are blank (most sales
  // leave item lines empty), most of the rest plain bytes, some with commas.
  const auto of_blocks = [&](auto class_of_block, std::size_t bytes) {
    std::uint64_t bits = 0;
    for (std::size_t block = 0; block < blocks && block * kBlockBytes < bytes; ++block) {
      bits |= std::uint64_t{class_of_block(text + block * kBlockBytes)} << (block * kBlockBytes);
    }
    return bits;
  };
  const std::uint64_t kept =
      ~of_blocks([](const char* at) { return Blocks::Pad(at); }, width) & LowBits(width);
  if (kept == 0) return out;
  const auto length = static_cast<std::size_t>(std::bit_width(kept));
  const bool quoted = (of_blocks([](const char* at) { return Blocks::Special(at); }, length) &
                       LowBits(length)) != 0;
  if (quoted &&
      (of_blocks([](const char* at) { return Blocks::Odd(at); }, length) & LowBits(length)) != 0) {
    return csv_text_detail::PutEachByte(out, std::string_view(text, length));
  }
  if (quoted) *out++ = '"';
  // Every byte here is printable ASCII, written as it is.
  out = csv_text_detail::PutFormulaGuard(out, text[0]);
  for (std::size_t block = 0; block < blocks; ++block) {
    std::memcpy(out + block * kBlockBytes, text + block * kBlockBytes, kBlockBytes);
  }
  out += length;
  if (quoted) *out++ = '"';
  return out;
}

}  // namespace tillbok
