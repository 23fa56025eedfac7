#include "console/keys.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tillbok {
namespace {

// F1 to F10 are scan codes 59 to 68, F11 and F12 133 and 134; any other
// number is a caller's mistake, never another key's value.
TEST(KeysTest, FunctionKeysByNumberAndNoOthers) {
  EXPECT_EQ(FunctionKey(1), Key("\0;", 2));
  EXPECT_EQ(FunctionKey(10), Key("\0D", 2));
  EXPECT_EQ(FunctionKey(11), Key("\0\x85", 2));
  EXPECT_EQ(FunctionKey(12), Key("\0\x86", 2));
  for (int number : {0, -1, 13, 23}) {
    SCOPED_TRACE(number);
    EXPECT_THROW(FunctionKey(number), std::out_of_range);
  }
}

}  // namespace
}  // namespace tillbok
