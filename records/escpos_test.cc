/*
 * Puts single bytes between two letters and checks that detection and line encoding agree on which
 * are controls.
 */
#include "records/escpos.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

// The bytes either side of each edge of the control range.
TEST(EscPosTest, ControlBytesAreTheOnesBelowABlankAndDelete) {
  // 0x80 and 0xff are negative where char is signed, so a signed comparison with 0x20 would fail
  // here.
  static const struct {
    char byte;
    bool control;
  } kBytes[] = {
      {'\0', true}, {'\x1b', true}, {'\x1f', true},  {' ', false},
      {'~', false}, {'\x7f', true}, {'\x80', false}, {'\xff', false},
  };
  for (const auto& c : kBytes) {
    // The character list keeps a zero byte inside the text, three bytes long.
    const std::string text = {'A', c.byte, 'B'};
    const int code = static_cast<unsigned char>(c.byte);
    EXPECT_EQ(HoldsPrinterControlBytes(text), c.control) << code;
    EXPECT_EQ(EscPosLine(text), c.control ? "A?B\n" : text + "\n") << code;
  }
  EXPECT_FALSE(HoldsPrinterControlBytes(""));
}

}  // namespace
}  // namespace tillbok
