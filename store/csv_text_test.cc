#include "store/csv_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

using namespace std::string_literals;

std::string Put(std::string_view stored) {
  std::string out;
  AppendCsvText(out, stored);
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
      // A NUL inside the text is drawn as a blank, DEL as its house.
      {"A\0\x7F\xFF                    "s, "A \xE2\x8C\x82\xC2\xA0"},
      {"                        "s, ""},
      {std::string(24, '\0'), ""},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(c.stored.size(), 24u) << c.field;
    EXPECT_EQ(Put(c.stored), c.field) << c.field;
  }
}

// A spreadsheet runs a cell that begins with =, +, - or @ as a formula: such
// a text goes after an apostrophe, inside the quotes where it needs them.
// Judged by what is written first, so a leading blank, or a stored tab or
// carriage return (written as its glyph), leaves the text as it is.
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
    EXPECT_EQ(Put(stored), c.field) << c.stored;
  }
}

}  // namespace
}  // namespace tillbok
