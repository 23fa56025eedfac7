// Checks every built screen image: its size and header, and that each place
// the program writes on is blank in the drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "console/screen_image.h"
#include "console/text_screen.h"

namespace tillbok {
namespace {

constexpr const char* kImages[] = {
    "INITIAL.000", "SALES.001", "SALES.002", "TAX.000", "COMPANY.000",
};

constexpr int kAnyBackground = -1;

// The places the program writes values on, one line per row and column run.
// Where the program writes with the drawing's own colours showing around the
// text (typed entry that wraps or scrolls), the background is checked too.
constexpr struct Place {
  const char* image;
  int row, first, last;
  int background;
} kPlaces[] = {
    {"SALES.001", 5, 29, 52, kAnyBackground},    // " BAD ENTRY!  TRY AGAIN! "
    {"TAX.000", 22, 39, 80, 1},                  // "? " and the typed rate
    {"TAX.000", 23, 1, 80, 1},                   // a long rate wraps here
    {"TAX.000", 24, 1, 80, 1},                   // "Redo from start", the new prompt
    {"COMPANY.000", 22, 4, 77, kAnyBackground},  // 74 blanks, then the typed name
};

std::string ReadImage(const std::string& name) {
  std::ifstream in(std::string(TILLBOK_SCREENS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint8_t Byte(const std::string& image, int at) { return static_cast<std::uint8_t>(image[at]); }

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
  for (const Place& place : kPlaces) {
    const std::string image = ReadImage(place.image);
    if (image.size() != std::size_t{kImageHeaderBytes + kScreenBytes}) {
      ADD_FAILURE() << place.image << " is " << image.size() << " bytes";
      continue;
    }
    for (int column = place.first; column <= place.last; ++column) {
      SCOPED_TRACE(testing::Message()
                   << place.image << " row " << place.row << ", column " << column);
      const int at = kImageHeaderBytes + CellOffset(place.row, column);
      EXPECT_EQ(image[at], ' ');
      if (place.background != kAnyBackground) {
        EXPECT_EQ((Byte(image, at + 1) >> 4) & 0x07, place.background);
      }
    }
  }
}

}  // namespace
}  // namespace tillbok
