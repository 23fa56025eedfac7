#include "owner/csv_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "owner/wide_byte_classes.h"

namespace tillbok {
namespace {

using namespace std::string_literals;

template <typename Blocks = Blocks16>
std::string Put(std::string_view record, Field field) {
  std::string out(CsvTextRoom(static_cast<std::size_t>(field.width)), '\0');
  out.resize(static_cast<std::size_t>(PutCsvText<Blocks>(out.data(), record, field) - out.data()));
  return out;
}

// The byte-at-a-time way every text can take.
std::string PutByByte(std::string_view record, Field field) {
  const std::string_view text = Unpadded(
      record.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width)));
  std::string out(CsvTextRoom(text.size()), '\0');
  out.resize(static_cast<std::size_t>(csv_text_detail::PutEachByte(out.data(), text) - out.data()));
  return out;
}

TEST(CsvTextTest, FieldsAsTheRegisterStoresThem) {
  static const struct {
    std::string stored;
    std::string field;
  } kCases[] = {
      {"WIDGET                  "s, "WIDGET"},
      {"  4 KYRKOGATAN\0\0\0\0\0\0\0\0\0\0"s, "  4 KYRKOGATAN"},
      {"BOLTS, HEX HEAD         "s, "\"BOLTS, HEX HEAD\""},
      {"SAY \"HI\"                "s, "\"SAY \"\"HI\"\"\""},
      {"CAF\x82                    "s, "CAF\xC3\xA9"},
      {"A\x01Z                     "s, "A\xE2\x98\xBAZ"},
      {"                        "s, ""},
      {std::string(24, '\0'), ""},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(c.stored.size(), 24u) << c.field;
    EXPECT_EQ(Put(c.stored + std::string(8, 'Z'), {0, 24}), c.field) << c.field;
  }
}

// A spreadsheet runs a cell that begins with =, +, - or @ as a formula: such
// a text goes after an apostrophe, inside the quotes where it needs them.
// Judged by what is written first, so a leading blank, or a stored tab or
// carriage return (written as its glyph), leaves the text as it is. Each
// in a record, 16 or 32 bytes at a time, and at the record's end, a byte
// at a time.
TEST(CsvTextTest, TextsThatStartAFormulaGoAfterAnApostrophe) {
  static const struct {
    std::string stored;
    std::string field;
  } kCases[] = {
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"+46 8 555 0101", "'+46 8 555 0101"},
      {"-1234", "'-1234"},
      {"@HOME", "'@HOME"},
      {"=1,2", "\"'=1,2\""},
      {"=\"X\"", "\"'=\"\"X\"\"\""},
      {"-CAF\x82", "'-CAF\xC3\xA9"},
      {"\t=1", "\xE2\x97\x8B=1"},
      {"\r=1", "\xE2\x99\xAA=1"},
      {" =1", " =1"},
      {"A-B", "A-B"},
      {"'=1", "'=1"},
      {"=", "'="},
  };
  for (const auto& c : kCases) {
    const std::string stored = c.stored + std::string(24 - c.stored.size(), ' ');
    const std::string in_record = stored + std::string(8, 'Z');
    EXPECT_EQ(Put(in_record, {0, 24}), c.field) << c.stored;
#ifdef TILLBOK_WIDE_BLOCKS
    if (ProcessorHasAvx2()) {
      EXPECT_EQ(Put<Blocks32>(in_record, {0, 24}), c.field) << c.stored;
    }
#endif
    EXPECT_EQ(Put(stored, {0, 24}), c.field) << c.stored << ", at the record's end";
  }
}

// Random texts in fields of every width, inside a record and at its end,
// where the blocks would reach past it, 16 bytes at a time and, where the
// processor can, 32.
TEST(CsvTextTest, BlocksAgreeWithTheByteAtATimeWay) {
  static const std::string kBytes("  \0AZ~,\"\x1F\x7F\x82\xFF=-\t", 15);
  std::mt19937 random(20260214);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::uniform_int_distribution<int> text_length(0, 48);
  for (int width = 1; width <= 48; ++width) {
    for (int i = 0; i < 300; ++i) {
      // Padded with blanks or NULs, and any bytes past the field.
      std::string record(64, ' ');
      const int length = std::min(width, text_length(random));
      const char pad = i % 2 == 0 ? ' ' : '\0';
      for (int at = 0; at < 64; ++at) {
        record[at] = at < length || at >= width ? kBytes[pick(random)] : pad;
      }
      const Field field{0, width};
      const std::string at_end = record.substr(0, static_cast<std::size_t>(width));
      for (const std::string_view text : {std::string_view(record), std::string_view(at_end)}) {
        const std::string by_byte = PutByByte(text, field);
        ASSERT_EQ(Put(text, field), by_byte) << "width " << width << ", " << i;
#ifdef TILLBOK_WIDE_BLOCKS
        if (ProcessorHasAvx2()) {
          ASSERT_EQ(Put<Blocks32>(text, field), by_byte)
              << "32 bytes, width " << width << ", " << i;
        }
#endif
      }
    }
  }
}

}  // namespace
}  // namespace tillbok
