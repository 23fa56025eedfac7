#include "owner/masked_card.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "records/sale_print.h"

namespace tillbok {
namespace {

// Random card fields of blanks, digits, NULs and bytes past ASCII, masked
// both ways, with every number of characters kept.
TEST(MaskedCardTest, AgreesWithTheReceipt) {
  static const std::string kBytes(" 1234\0\xFF-X", 10);
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::uniform_int_distribution<int> width(0, kCardBlockBytes);
  for (int i = 0; i < 5000; ++i) {
    std::array<char, kCardBlockBytes> field;
    for (char& c : field) c = i % 7 == 0 ? ' ' : kBytes[pick(random)];
    const int text_width = i % 2 == 0 ? 23 : width(random);
    const int keep = i % 6;
    std::array<char, kCardBlockBytes> block;
    MaskCardBlock(field.data(), text_width, keep, block.data());
    const std::string text(field.data(), static_cast<std::size_t>(text_width));
    ASSERT_EQ(std::string(block.data(), text.size()), MaskedCardText(text, keep))
        << "case " << i << ": \"" << text << "\", keeping " << keep;
  }
}

}  // namespace
}  // namespace tillbok
