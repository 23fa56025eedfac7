// Checks every built screen image: its size and header, that each place the
// program writes on is blank in the drawing, and that the entry screens' mode
// banners are the ones the program writes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_image.h"
#include "console/text_screen.h"

namespace tillbok {
namespace {

constexpr const char* kImages[] = {
    "INITIAL.000", "SALES.001", "SALES.002", "TAX.000",  "COMPANY.000", "SALES.ENT", "SALES.ALT",
    "SALES.RET",   "SALES.NAM", "SALES.NM2", "DATE.000", "DATE.001",    "DATA.001",  "DATA.002",
    "DATA.003",    "DATA.004",  "DATA.005",  "DATA.006", "DATA.007",    "DATA.008",  "DATA.009",
    "DATA.010",    "DATA.011",  "DATA.012",  "DATA.013", "DATA.014",    "DATA.015",  "DATA.016",
    "DATA.017",    "DATA.018",  "DATA.019",  "DATA.020", "DATA.021",    "DATA.022",  "DATA.023",
};

constexpr int kAnyBackground = -1;

// A block of cells the program writes on: rows first_row to last_row, columns
// first to last. Where the drawing's own colours show around the program's text
// (typed entry before its erase, numbers shorter than their place, wrapping and
// scrolling lines, the black totals row), the background is checked too.
struct Block {
  int first_row, last_row;
  int first, last;
  int background;
};

// Each group's blocks are checked on every image named with it.
const struct {
  std::vector<std::string> images;
  std::vector<Block> blocks;
} kPlaces[] = {
    {{"SALES.001"}, {{5, 5, 29, 52, kAnyBackground}}},  // " BAD ENTRY!  TRY AGAIN! "
    {{"TAX.000"},
     {
         {22, 22, 39, 80, 1},  // "? " and the typed rate
         {23, 23, 1, 80, 1},   // a long rate wraps here
         {24, 24, 1, 80, 1},   // "Redo from start", the new prompt
     }},
    {{"COMPANY.000"}, {{22, 22, 4, 77, kAnyBackground}}},  // 74 blanks, then the typed name
    {{"SALES.ENT", "SALES.ALT", "SALES.RET", "SALES.NAM", "SALES.NM2", "DATE.000", "DATE.001"},
     {
         {2, 2, 4, 77, kAnyBackground},  // company name
         {6, 6, 36, 48, 0},              // total of sales
         {6, 6, 60, 70, 0},              // tax total
     }},
    {{"SALES.ALT", "SALES.RET", "SALES.NAM", "SALES.NM2", "DATE.000", "DATE.001"},
     {{6, 6, 5, 10, 0}}},  // count of sales, 3 to 6 columns
    {{"SALES.ENT", "SALES.ALT"},
     {
         {1, 1, 1, 80, 1},     // options line, printer message, their blanks
         {11, 11, 19, 38, 1},  // customer name: "?", typed answer, erase, answer
         {11, 11, 55, 78, 1},  // address
         {12, 12, 10, 24, 1},  // city
         {12, 12, 32, 43, 1},  // state
         {12, 12, 49, 53, 1},  // zip
         {12, 12, 61, 79, 1},  // phone, erased one column wider than it is filled
         {13, 13, 18, 27, 1},  // sale date
         {13, 13, 51, 54, 1},  // CASH?: stored flag at 51, answer at 52
         {13, 13, 71, 74, 1},  // CR CARD?: stored flag at 71, answer at 72
         {14, 14, 22, 36, 1},  // card type
         {14, 14, 56, 78, 1},  // card number
         {15, 15, 15, 24, 1},  // expiry, erased one column wider than stored
         {15, 15, 43, 78, 1},  // driver's licence
         {16, 22, 13, 60, 1},  // item texts, "_" where the list ends
         {16, 22, 62, 75, 1},  // "? " and the typed price, then the price
         {18, 24, 1, 15, 1},   // "Overflow", "Redo from start", "? " after a refused price
         {23, 23, 15, 26, 1},  // subtotal
         {23, 23, 39, 50, 1},  // tax or "   No Tax   "
     }},
    {{"SALES.ENT"},
     {
         {6, 6, 16, 22, 0},    // next sale number, to 22 for sale 10000
         {7, 7, 5, 79, 1},     // instruction title after "R"
         {8, 9, 5, 80, 1},     // instruction lines after "R"
         {10, 10, 23, 35, 1},  // tax-exempt total
         {10, 10, 42, 78, 1},  // " Last Saved: Sale #", its number and amount
         {23, 23, 33, 36, 1},  // tax rate
         {23, 23, 64, 75, 1},  // total
     }},
    {{"SALES.ALT"},
     {
         {10, 10, 12, 17, 1},  // sale number
         {23, 23, 63, 75, 1},  // stored total with "$", then the new one from 64
     }},
    {{"SALES.RET", "SALES.NM2", "DATE.001"},
     {
         {1, 1, 1, 80, 1},     // menu message, end notices, error box, printer message
         {10, 10, 12, 17, 1},  // sale number
         {11, 11, 19, 38, 1},  // customer name; on SALES.NM2 also its end messages
         {11, 11, 55, 78, 1},  // address
         {12, 12, 10, 24, 1},  // city
         {12, 12, 32, 43, 1},  // state
         {12, 12, 49, 53, 1},  // zip
         {12, 12, 61, 78, 1},  // phone
         {13, 13, 18, 27, 1},  // sale date
         {13, 13, 51, 53, 1},  // cash flag
         {13, 13, 71, 73, 1},  // card flag
         {14, 14, 22, 36, 1},  // card type
         {14, 14, 56, 78, 1},  // card number
         {15, 15, 15, 23, 1},  // expiry
         {15, 15, 43, 78, 1},  // driver's licence
         {16, 22, 13, 60, 1},  // item texts
         {16, 22, 63, 75, 1},  // item prices
         {23, 23, 14, 26, 1},  // subtotal, one column left of the entry screens'
         {23, 23, 38, 48, 1},  // tax
         {23, 23, 63, 75, 1},  // total
     }},
    {{"SALES.NAM"}, {{11, 11, 19, 38, 1}}},  // "?", the typed name, its messages
    {{"DATE.000"},
     {
         {14, 14, 16, 27, 1},  // "?__", the typed mode, its 12 blanks
         {14, 14, 29, 40, 1},  // " BAD ENTRY " and its 12 blanks
         {16, 16, 48, 66, 1},  // caption of the mode, 9 to 19 columns
         {20, 20, 27, 57, 1},  // "?", the typed date, " NO MATCHING DATES! "
     }},
    {{"DATA.001", "DATA.002", "DATA.003", "DATA.004", "DATA.005", "DATA.006",
      "DATA.007", "DATA.008", "DATA.009", "DATA.010", "DATA.011", "DATA.012",
      "DATA.013", "DATA.014", "DATA.015", "DATA.016", "DATA.017", "DATA.018",
      "DATA.019", "DATA.020", "DATA.021", "DATA.022", "DATA.023"},
     {{2, 2, 25, 61, kAnyBackground}}},  // " ENTRY ERROR: " and the keys to press
};

// The banner each entry screen draws on row 4 from column 28: the program
// writes it back over its wrong-key notice, in bright white on brown.
constexpr struct {
  const char* image;
  const char* text;
} kBanners[] = {
    {"SALES.ENT", "     ENTER SCREEN     "},
    {"SALES.ALT", "  ALTERATION SCREEN   "},
};

std::string ReadImage(const std::string& name) {
  std::ifstream in(std::string(TILLBOK_SCREENS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint8_t Byte(const std::string& image, int at) { return static_cast<std::uint8_t>(image[at]); }

bool IsWholeScreen(const std::string& image) {
  return image.size() == std::size_t{kImageHeaderBytes + kScreenBytes};
}

TEST(ScreenImagesTest, EveryImageIsAWholeScreenWithAValidHeader) {
  for (const char* name : kImages) {
    SCOPED_TRACE(name);
    const std::string image = ReadImage(name);
    EXPECT_EQ(image.size(), std::size_t{kImageHeaderBytes + kScreenBytes});
    if (image.size() < kImageHeaderBytes) continue;
    EXPECT_EQ(Byte(image, 0), kImageMarker);
    EXPECT_EQ(Byte(image, 1) | Byte(image, 2) << 8, kImageSegment);
    EXPECT_EQ(Byte(image, 3) | Byte(image, 4) << 8, 0);
    EXPECT_EQ(Byte(image, 5) | Byte(image, 6) << 8, kScreenBytes);
  }
}

TEST(ScreenImagesTest, PlacesTheProgramWritesOnAreBlank) {
  for (const auto& group : kPlaces) {
    for (const std::string& name : group.images) {
      const std::string image = ReadImage(name);
      if (!IsWholeScreen(image)) {
        ADD_FAILURE() << name << " is " << image.size() << " bytes";
        continue;
      }
      for (const Block& block : group.blocks) {
        for (int row = block.first_row; row <= block.last_row; ++row) {
          for (int column = block.first; column <= block.last; ++column) {
            SCOPED_TRACE(testing::Message() << name << " row " << row << ", column " << column);
            const int at = kImageHeaderBytes + CellOffset(row, column);
            EXPECT_EQ(image[at], ' ');
            if (block.background != kAnyBackground) {
              EXPECT_EQ((Byte(image, at + 1) >> 4) & 0x07, block.background);
            }
          }
        }
      }
    }
  }
}

TEST(ScreenImagesTest, EntryScreensDrawTheBannerTheProgramWritesBack) {
  constexpr int kRow = 4, kFirst = 28;
  for (const auto& banner : kBanners) {
    SCOPED_TRACE(banner.image);
    const std::string image = ReadImage(banner.image);
    ASSERT_TRUE(IsWholeScreen(image)) << image.size() << " bytes";
    const std::string_view text = banner.text;
    std::string drawn;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      const int at = kImageHeaderBytes + CellOffset(kRow, kFirst + i);
      drawn += image[at];
      EXPECT_EQ(Byte(image, at + 1), Attribute(15, 6)) << "column " << kFirst + i;
    }
    EXPECT_EQ(drawn, text);
  }
}

}  // namespace
}  // namespace tillbok
