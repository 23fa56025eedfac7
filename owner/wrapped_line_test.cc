/*
 * Compares wrapped text with a table of exact results, then measures each line of the output again
 * with Columns, so that the width limit is checked apart from the expected strings.
 */
#include "owner/wrapped_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

// At width 8 an indented line has 6 columns, so the 13-character word after "path" goes out in
// pieces of 6, 6 and 1.
TEST(WrappedLineTest, BreaksAtTheLastBlankThatFitsAndIndentsTheRest) {
  const std::string k78(78, 'a');
  const std::string k80(80, 'b');
  static const struct {
    const char* what;
    std::string line;
    std::size_t width;
    std::string wrapped;
  } kCases[] = {
      {"short", "all files agree", 80, "all files agree\n"},
      {"empty", "", 80, "\n"},
      {"the full width", k80, 80, k80 + "\n"},
      // As check's 110 columns once wrapped "7.05" at the terminal's edge.
      {"a number across the edge goes whole", k78 + " 7.05 more", 80, k78 + "\n  7.05 more\n"},
      {"a blank at the edge", k80 + " next", 80, k80 + "\n  next\n"},
      {"blanks at the break go", "one two   three", 9, "one two\n  three\n"},
      {"the indent counts", "aaaa bbbbbb cccccc", 10, "aaaa\n  bbbbbb\n  cccccc\n"},
      {"a word longer than the line", "path /aaaaaaaaaaaa", 8, "path\n  /aaaaa\n  aaaaaa\n  a\n"},
      {"only a long word", std::string(12, 'x'), 8, "xxxxxxxx\n  xxxx\n"},
      {"leading blanks kept, not taken for a break", "   xxxxxxxxxx", 8, "   xxxxx\n  xxxxx\n"},
      {"UTF-8 counts by character", "ÅÄÖ ÅÄÖ ÅÄÖ", 7, "ÅÄÖ ÅÄÖ\n  ÅÄÖ\n"},
  };
  for (const auto& c : kCases) {
    const std::string wrapped = WrappedLine(c.line, c.width);
    EXPECT_EQ(wrapped, c.wrapped) << c.what;
    std::size_t start = 0;
    // Steps from one '\n' to the next; text after the last one would not be measured, but the
    // exact comparison above covers it.
    for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(Columns(std::string_view(wrapped).substr(start, end - start)), c.width) << c.what;
    }
  }
  // The widest width refused: it equals the indent.
  EXPECT_THROW(WrappedLine("x", 2), std::invalid_argument);
}

}  // namespace
}  // namespace tillbok
