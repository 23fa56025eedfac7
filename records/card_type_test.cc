#include "records/card_type.h"

#include <gtest/gtest.h>

namespace tillbok {
namespace {

TEST(FoldedCardTypeTest, CaseAndBlanksFold) {
  static const struct {
    const char* stored;
    const char* folded;
  } kCases[] = {
      {"VISA           ", "VISA"},
      {"visa ", "VISA"},
      {"  Visa", "VISA"},
      {"Master  Card   ", "MASTER CARD"},
      {"\x84pple",
       "\x8e"
       "PPLE"},            // code page 437's a with diaeresis and its capital
      {"\xe1t", "\xe1T"},  // sharp s has no capital
      {"               ", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(FoldedCardType(c.stored), c.folded) << c.stored;
}

}  // namespace
}  // namespace tillbok
