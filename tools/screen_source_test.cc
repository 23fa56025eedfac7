/*
 * Checks the conversion from source to image through ImageFromSource alone. GoodSource builds one
 * valid source as a list of lines; the tests take a fresh copy, edit it where needed, join it and
 * look at the image bytes or the error message. The table of bad sources places each edit by line
 * number, so adding or dropping a line in GoodSource shifts what those cases hit and the lines
 * their messages must name.
 */
#include "tools/screen_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_image.h"
#include "console/text_screen.h"

namespace tillbok {
namespace {

// A complete source: lines 7-31 are the drawing, 34-58 the colour grid.
std::vector<std::string> GoodSource() {
  std::vector<std::string> lines = {
      "# A test screen.",
      "colour W = 15 on 1   # bright white on blue",
      "colour Y = 14 on 1",
      "colour R = 28 on 4   # blinking light red on red",
      "",
      "drawing",
  };
  // Each box character is one cell, so the two corners and the 78 between them make 80, though the
  // row is longer in bytes.
  std::string top = "|╔";
  for (int i = 0; i < 78; ++i) top += "═";
  lines.push_back(top + "╗|");
  for (int row = 2; row <= 25; ++row) lines.push_back("|" + std::string(80, ' ') + "|");
  // Index 6 is drawing row 1, so this is row 13. Four blanks put é, £ and ½ in columns 5, 7 and 9;
  // those 9 cells and 71 blanks make 80.
  lines[6 + 12] = "|    é £ ½" + std::string(71, ' ') + "|";
  lines.push_back("");
  lines.push_back("colours");
  lines.push_back("|" + std::string(80, 'Y') + "|");
  for (int row = 2; row <= 25; ++row) lines.push_back("|" + std::string(80, 'W') + "|");
  // Colour row 1 is at index 33, so this is row 13 again, and the R in column 5 colours the é.
  lines[33 + 12] = "|WWWWRWW" + std::string(73, 'W') + "|";
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Row and column count from 1; which is 0 for the character and 1 for the attribute. This fits
// only images whose start is 0, since the offset is counted from the first byte of the screen.
std::uint8_t CellByte(const std::string& image, int row, int column, int which) {
  return static_cast<std::uint8_t>(image[kImageHeaderBytes + CellOffset(row, column) + which]);
}

TEST(ScreenSourceTest, GoodSourceGivesHeaderAndCells) {
  const std::string image = ImageFromSource(Join(GoodSource()), "test.txt");
  ASSERT_EQ(image.size(), 4007u);
  // Words are stored low byte first: 00 B8 is B800, and A0 0F is 0FA0, which is 4000. The explicit
  // length keeps the zero bytes, the first of which would otherwise end the string.
  EXPECT_EQ(image.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  // Attributes hold the background above the foreground: 14 on 1 is 1E. Foreground 28 is 12 with
  // blink, so 28 on 4 gives 80 + 40 + 0C = CC.
  static const struct {
    int row, column;
    std::uint8_t character, attribute;
  } kCells[] = {
      {1, 1, 0xC9, 0x1E},  {1, 2, 0xCD, 0x1E},  {1, 80, 0xBB, 0x1E},  {13, 5, 0x82, 0xCC},
      {13, 7, 0x9C, 0x1F}, {13, 9, 0xAB, 0x1F}, {25, 80, 0x20, 0x1F},
  };
  for (const auto& c : kCells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
    EXPECT_EQ(CellByte(image, c.row, c.column, 0), c.character);
    EXPECT_EQ(CellByte(image, c.row, c.column, 1), c.attribute);
  }
}

TEST(ScreenSourceTest, StartAndLengthSelectPartOfTheScreen) {
  auto lines = GoodSource();
  // Start 160 skips one row of 80 cells, and 3840 is the rest of the 4000 bytes, so the pair just
  // fits.
  lines.insert(lines.begin() + 1, {"start 160", "length 3840"});
  const std::string image = ImageFromSource(Join(lines), "test.txt");
  ASSERT_EQ(image.size(), 7u + 3840u);
  // A0 00 is 160, and 00 0F is 0F00, or 3840.
  EXPECT_EQ(image.substr(3, 4), std::string("\xA0\x00\x00\x0F", 4));
  // The first cell held is row 2, column 1; row 13's é is 11 rows on.
  EXPECT_EQ(static_cast<std::uint8_t>(image[7 + 11 * 160 + 8]), 0x82);
}

TEST(ScreenSourceTest, WindowsLineEndsAndBlanksAfterTheClosingBarAreAccepted) {
  std::string text;
  // The blanks follow every line, so header lines and empty lines are covered as well as grid
  // rows.
  for (const auto& line : GoodSource()) text += line + "  \r\n";
  EXPECT_EQ(ImageFromSource(text, "test.txt"), ImageFromSource(Join(GoodSource()), "test.txt"));
}

TEST(ScreenSourceTest, BadSourcesNameTheFileAndLine) {
  enum class Edit { kReplace, kInsert, kErase, kCut };
  static const struct {
    const char* what;
    Edit edit;
    int line;  // counted from 1, as in the messages
    std::string text;
    std::string message;
  } kCases[] = {
      {"trimmed row", Edit::kReplace, 14, "|" + std::string(79, ' ') + "|",
       "test.txt:14: row has 79 cells, needs 80"},
      {"row too long", Edit::kReplace, 14, "|" + std::string(81, ' ') + "|",
       "test.txt:14: row has 81 cells, needs 80"},
      {"closing bar lost", Edit::kReplace, 14, "|" + std::string(80, ' '),
       "test.txt:14: row does not end with '|'"},
      {"text after the bar", Edit::kReplace, 14, "|" + std::string(80, ' ') + "|x",
       "test.txt:14: row does not end with '|'"},
      {"no CP437 code", Edit::kReplace, 20, "|ab✓" + std::string(77, ' ') + "|",
       "test.txt:20: character U+2713 '✓' in column 3 has no CP437 code"},
      {"tab in the drawing", Edit::kReplace, 9, "|\t" + std::string(79, ' ') + "|",
       "test.txt:9: character U+0009 (a tab) in column 1 has no CP437 code"},
      {"not UTF-8", Edit::kReplace, 9, "|\xFF" + std::string(79, ' ') + "|",
       "test.txt:9: row is not valid UTF-8"},
      {"unknown colour", Edit::kReplace, 40, "|WWWWWWZ" + std::string(73, 'W') + "|",
       "test.txt:40: colour U+005A 'Z' in column 7 is not in the legend"},
      {"blank colour", Edit::kReplace, 58, "|" + std::string(79, 'W') + " |",
       "test.txt:58: colour U+0020 (a blank) in column 80 is not in the legend"},
      {"row missing", Edit::kErase, 31, "", "test.txt:31: drawing has 24 rows, needs 25"},
      {"row too many", Edit::kInsert, 32, "|" + std::string(80, ' ') + "|",
       "test.txt:32: drawing has more than 25 rows"},
      {"comment inside the drawing", Edit::kInsert, 10, "# note",
       "test.txt:10: drawing has 3 rows, needs 25"},
      {"colour grid cut short", Edit::kCut, 44, "",
       "test.txt:43: colour grid has 10 rows, needs 25"},
      {"colour row too many", Edit::kInsert, 59, "|" + std::string(80, 'W') + "|",
       "test.txt:59: colour grid has more than 25 rows"},
      {"no colours line", Edit::kReplace, 33, "colors",
       "test.txt:33: expected \"colours\" after the drawing"},
      {"text after the colours", Edit::kInsert, 59, "colour X = 1 on 1",
       "test.txt:59: unexpected line after the colour grid"},
      {"legend without =", Edit::kReplace, 2, "colour W 15 on 1",
       "test.txt:2: bad legend line: needs \"colour LETTER = FOREGROUND on BACKGROUND\""},
      {"legend with a word more", Edit::kReplace, 2, "colour W = 15 on 1 bright",
       "test.txt:2: bad legend line: needs \"colour LETTER = FOREGROUND on BACKGROUND\""},
      {"legend letter of two", Edit::kReplace, 2, "colour WW = 15 on 1",
       "test.txt:2: bad colour letter \"WW\": needs one character, not '|' or '#'"},
      {"legend bar letter", Edit::kReplace, 2, "colour | = 15 on 1",
       "test.txt:2: bad colour letter \"|\": needs one character, not '|' or '#'"},
      {"foreground too high", Edit::kReplace, 3, "colour Y = 32 on 1",
       "test.txt:3: foreground \"32\" is not 0-31 (16-31 blink)"},
      {"foreground not a number", Edit::kReplace, 3, "colour Y = yellow on 1",
       "test.txt:3: foreground \"yellow\" is not 0-31 (16-31 blink)"},
      {"background too high", Edit::kReplace, 3, "colour Y = 14 on 8",
       "test.txt:3: background \"8\" is not 0-7"},
      {"letter twice", Edit::kInsert, 5, "colour W = 7 on 0",
       "test.txt:5: colour 'W' is already in the legend"},
      {"unknown header line", Edit::kInsert, 2, "title Main menu",
       "test.txt:2: unknown line \"title\": expected start, length, colour or drawing"},
      {"start twice", Edit::kInsert, 2, "start 0\nstart 2", "test.txt:3: start is given twice"},
      {"length zero", Edit::kInsert, 2, "length 0",
       "test.txt:2: bad length line: needs \"length N\" with N from 1 to 4000"},
      {"past the screen", Edit::kInsert, 2, "start 160",
       "test.txt:2: start 160 and length 4000 run past the screen's 4000 bytes"},
      {"no drawing", Edit::kCut, 5, "", "test.txt:4: no \"drawing\" line"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto lines = GoodSource();
    // Points into this round's own copy and is used for one edit only, since insert and erase
    // invalidate it.
    const auto at = lines.begin() + (c.line - 1);
    switch (c.edit) {
      case Edit::kReplace:
        *at = c.text;
        break;
      case Edit::kInsert:
        lines.insert(at, c.text);
        break;
      case Edit::kErase:
        lines.erase(at);
        break;
      case Edit::kCut:
        // Drops the named line and all after it: a cut at 44 leaves 43 lines, 10 of them colour
        // rows.
        lines.erase(at, lines.end());
        break;
    }
    try {
      ImageFromSource(Join(lines), "test.txt");
      // Reached only when the bad source was converted without an exception.
      ADD_FAILURE() << "accepted";
    } catch (const ScreenSourceError& error) {
      // The expected message is a std::string, so this compares text and not pointers.
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tillbok
