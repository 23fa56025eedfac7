#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <termios.h>

#include "tests/terminal/pty_session.h"

namespace tillbok {

// The final letters of xterm's sequences for Alt sending an Escape (CSI ?
// 1036 s save, h set, r restore) in `output`, in the order sent.
inline std::string AltModeSequences(std::string_view output) {
  constexpr std::string_view kMode = "\x1b[?1036";
  std::string letters;
  for (std::size_t at = output.find(kMode); at != std::string_view::npos;
       at = output.find(kMode, at + 1)) {
    if (at + kMode.size() < output.size()) letters += output[at + kMode.size()];
  }
  return letters;
}

// The modes the terminal had before the program: line editing, echo, signal
// keys, a visible cursor, the default pen, the normal screen, the user's
// own setting for Alt.
inline void ExpectTerminalRestored(const PtySession& session) {
  const std::string alt = AltModeSequences(session.output());
  EXPECT_TRUE(alt.empty() || alt.back() == 'r') << "Alt left as the register set it: " << alt;
  EXPECT_FALSE(session.alternate_screen());
  EXPECT_TRUE(session.cursor_visible());
  EXPECT_TRUE(session.PenIsDefault());
  const unsigned modes = session.local_modes();
  EXPECT_TRUE(modes & ECHO) << "typing is not echoed";
  EXPECT_TRUE(modes & ICANON) << "the terminal is left in raw mode";
  EXPECT_TRUE(modes & ISIG) << "Ctrl+C no longer interrupts";
}

}  // namespace tillbok
