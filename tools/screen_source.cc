/*
 * Turns the text of a screen source into the bytes of an image: a header, then a slice of 80 by 25
 * cells of character and attribute. ImageFromSource hands the text to a Parser, which takes it
 * line by line through fixed sections: header, drawing, gap, colour grid, end. The header fills
 * the legend and the placement, the drawing writes the character bytes and the colour grid the
 * attribute bytes of one shared buffer. The legend must be complete before the drawing starts,
 * since no later section adds to it. The first fault throws and ends the parse.
 */
#include "tools/screen_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen_image.h"
#include "console/text_screen.h"

namespace tillbok {

namespace {

constexpr char kBar = '|';
constexpr char kComment = '#';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The words of a line outside the grids, its comment dropped.
std::vector<std::string_view> Words(std::string_view line) {
  // A '#' starts a comment even inside a word, which is why it cannot serve as a legend letter.
  line = line.substr(0, line.find(kComment));
  std::vector<std::string_view> words;
  while (true) {
    line = Trim(line);
    if (line.empty()) return words;
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

// The whole word must be a decimal number that fits an int: "32x" and an overflowing value both
// give nullopt. A minus sign is accepted, so callers check the lower bound too.
std::optional<int> Number(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The code points of UTF-8 text; empty when the bytes are not UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  // Each lead byte sets how many bytes follow, its own payload bits and the smallest code point
  // that length may carry. For é, bytes C3 A9: C3 & 1F is 3, and 3 << 6 | 29 gives E9.
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = lead;
    char32_t least = 0;
    if (lead < 0x80) {
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below can read
    // past it.
    if (i + extra >= text.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would give 0, under the least of 0x800), values past
    // U+10FFFF and surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

// How a character is named in a message: its code point, and the character
// itself when it is visible.
std::string CharacterName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string name = code;
  if (c == ' ') return name + " (a blank)";
  if (c == '\t') return name + " (a tab)";
  if (c < 0x20 || c == 0x7F) return name;
  return name + " '" + EncodeUtf8(c) + "'";
}

enum class Section { kHeader, kDrawing, kAfterDrawing, kColours, kEnd };

// Holds the state of one parse, so each source needs a fresh object: after a good parse section_
// stays at kEnd, and a second source would be refused at its first line of content.
class Parser {
 public:
  explicit Parser(std::string_view file_name) : file_name_(file_name) { legend_.fill(-1); }

  std::string Parse(std::string_view source) {
    int number = 0;
    while (!source.empty()) {
      const std::size_t end = source.find('\n');
      std::string_view line = source.substr(0, end);
      source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++number;
      Line(line, number);
    }
    Finish(std::max(number, 1));
    std::string image =
        EncodeImageHeader({kImageMarker, kImageSegment, static_cast<std::uint16_t>(start_),
                           static_cast<std::uint16_t>(length_)});
    image.append(reinterpret_cast<const char*>(memory_.data()) + start_, length_);
    return image;
  }

 private:
  [[noreturn]] void Fail(int line, std::string_view what) const {
    throw ScreenSourceError(file_name_, line, what);
  }

  void Line(std::string_view line, int number) {
    // Only a bar in the very first position makes a row; an indented one does not.
    const bool is_row = !line.empty() && line.front() == kBar;
    switch (section_) {
      case Section::kHeader:
        if (is_row) Fail(number, "grid row before the \"drawing\" line");
        HeaderLine(Words(line), number);
        return;
      case Section::kDrawing:
      case Section::kColours:
        // Inside a grid every line must be a row, so a blank or comment line is reported as a row
        // count that falls short.
        if (!is_row) Fail(number, RowCountMessage());
        GridRow(line, number);
        return;
      case Section::kAfterDrawing:
      case Section::kEnd: {
        const bool drawing = section_ == Section::kAfterDrawing;
        if (is_row) {
          Fail(number,
               drawing ? "drawing has more than 25 rows" : "colour grid has more than 25 rows");
        }
        const auto words = Words(line);
        if (words.empty()) return;
        if (drawing && words.size() == 1 && words[0] == "colours") {
          section_ = Section::kColours;
          return;
        }
        Fail(number, drawing ? "expected \"colours\" after the drawing"
                             : "unexpected line after the colour grid");
      }
    }
  }

  void HeaderLine(const std::vector<std::string_view>& words, int number) {
    if (words.empty()) return;
    if (words[0] == "colour") return LegendLine(words, number);
    if (words[0] == "start" || words[0] == "length") return PlacementLine(words, number);
    if (words.size() == 1 && words[0] == "drawing") {
      // Checked only here because start and length may come in either order and either may be left
      // out. "start 160" with the default length of 4000 makes 4160 and fails. The defaults fit
      // together, so at least one of the two lines was given, and max picks the later one to
      // blame.
      if (start_ + length_ > kScreenBytes) {
        Fail(std::max(start_line_, length_line_), "start " + std::to_string(start_) +
                                                      " and length " + std::to_string(length_) +
                                                      " run past the screen's 4000 bytes");
      }
      section_ = Section::kDrawing;
      return;
    }
    Fail(number, "unknown line \"" + std::string(words[0]) +
                     "\": expected start, length, colour or drawing");
  }

  void LegendLine(const std::vector<std::string_view>& words, int number) {
    if (words.size() != 6 || words[2] != "=" || words[4] != "on") {
      Fail(number, "bad legend line: needs \"colour LETTER = FOREGROUND on BACKGROUND\"");
    }
    const std::string_view letter = words[1];
    // Bytes of 0x80 and up fail whether char is signed or not, so the index below stays within the
    // 128 legend entries.
    if (letter.size() != 1 || letter[0] <= ' ' || letter[0] > '~' || letter[0] == kBar) {
      Fail(number, "bad colour letter \"" + std::string(letter) +
                       "\": needs one character, not '|' or '#'");
    }
    const auto foreground = Number(words[3]);
    if (!foreground || *foreground < 0 || *foreground > 31) {
      Fail(number, "foreground \"" + std::string(words[3]) + "\" is not 0-31 (16-31 blink)");
    }
    const auto background = Number(words[5]);
    if (!background || *background < 0 || *background > 7) {
      Fail(number, "background \"" + std::string(words[5]) + "\" is not 0-7");
    }
    const auto index = static_cast<unsigned char>(letter[0]);
    if (legend_[index] >= 0) {
      Fail(number, "colour '" + std::string(letter) + "' is already in the legend");
    }
    legend_[index] = Attribute(*foreground, *background);
  }

  void PlacementLine(const std::vector<std::string_view>& words, int number) {
    const bool is_start = words[0] == "start";
    int& line = is_start ? start_line_ : length_line_;
    const std::string word(words[0]);
    // Lines count from 1, so 0 means not given yet. The value itself could not tell, as "start 0"
    // equals the default.
    if (line != 0) Fail(number, word + " is given twice");
    const auto value = words.size() == 2 ? Number(words[1]) : std::nullopt;
    const int least = is_start ? 0 : 1;
    if (!value || *value < least || *value > kScreenBytes) {
      Fail(number, "bad " + word + " line: needs \"" + word + " N\" with N from " +
                       std::to_string(least) + " to 4000");
    }
    (is_start ? start_ : length_) = *value;
    line = number;
  }

  std::string RowCountMessage() const {
    return std::string(section_ == Section::kDrawing ? "drawing" : "colour grid") + " has " +
           std::to_string(rows_) + " rows, needs 25";
  }

  void GridRow(std::string_view line, int number) {
    // The last bar closes the row, so bars may also be drawn inside it. A close of 0 means the
    // opening bar is the only one.
    const std::size_t close = line.rfind(kBar);
    if (close == 0 || !Trim(line.substr(close + 1)).empty()) {
      Fail(number, "row does not end with '|'");
    }
    const auto cells = DecodeUtf8(line.substr(1, close - 1));
    if (!cells) Fail(number, "row is not valid UTF-8");
    // Cells are code points, not bytes: é is one cell though it takes two bytes, and a letter with
    // a separate combining accent is two.
    if (cells->size() != kColumns) {
      Fail(number, "row has " + std::to_string(cells->size()) + " cells, needs 80");
    }
    // Raised before the cells are placed because CellOffset counts rows from 1, as it does
    // columns: row 13, column 5 is byte 12 * 160 + 8 = 1928, with its attribute at 1929.
    ++rows_;
    for (int column = 1; column <= kColumns; ++column) {
      const char32_t c = (*cells)[column - 1];
      const int offset = CellOffset(rows_, column);
      if (section_ == Section::kDrawing) {
        const auto byte = UnicodeToCp437(c);
        if (!byte || *byte == 0) {
          Fail(number, "character " + CharacterName(c) + " in column " + std::to_string(column) +
                           " has no CP437 code");
        }
        memory_[offset] = *byte;
      } else {
        // The range test must come first: it keeps c inside legend_.
        if (c > 0x7E || legend_[c] < 0) {
          Fail(number, "colour " + CharacterName(c) + " in column " + std::to_string(column) +
                           " is not in the legend");
        }
        memory_[offset + 1] = static_cast<std::uint8_t>(legend_[c]);
      }
    }
    // The count restarts so that the colour grid lands on the same cells as the drawing.
    if (rows_ == kRows) {
      rows_ = 0;
      section_ = section_ == Section::kDrawing ? Section::kAfterDrawing : Section::kEnd;
    }
  }

  void Finish(int last_line) const {
    switch (section_) {
      case Section::kHeader:
        Fail(last_line, "no \"drawing\" line");
      case Section::kDrawing:
      case Section::kColours:
        Fail(last_line, RowCountMessage());
      case Section::kAfterDrawing:
        Fail(last_line, "no \"colours\" after the drawing");
      case Section::kEnd:
        return;
    }
  }

  std::string_view file_name_;
  Section section_ = Section::kHeader;
  int rows_ = 0;
  int start_ = 0;
  int length_ = kScreenBytes;
  int start_line_ = 0;
  int length_line_ = 0;
  // The attribute of each legend letter; -1 for a letter not in the legend.
  std::array<int, 128> legend_;
  // Both grids must be full to reach kEnd, so by then each of the 4000 bytes has been written.
  std::array<std::uint8_t, kScreenBytes> memory_{};
};

}  // namespace

ScreenSourceError::ScreenSourceError(std::string_view file_name, int line, std::string_view what)
    : std::runtime_error(std::string(file_name) + ":" + std::to_string(line) + ": " +
                         std::string(what)),
      line_(line) {}

std::string ImageFromSource(std::string_view source, std::string_view file_name) {
  return Parser(file_name).Parse(source);
}

}  // namespace tillbok
