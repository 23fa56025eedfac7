#pragma once

#include <gtest/gtest.h>

#include <termios.h>

#include "tests/terminal/pty_session.h"

namespace tillbok {

// The modes the terminal had before the program: line editing, echo, signal
// keys, a visible cursor, the default pen, the normal screen.
inline void ExpectTerminalRestored(const PtySession& session) {
  EXPECT_FALSE(session.alternate_screen());
  EXPECT_TRUE(session.cursor_visible());
  EXPECT_TRUE(session.PenIsDefault());
  const unsigned modes = session.local_modes();
  EXPECT_TRUE(modes & ECHO) << "typing is not echoed";
  EXPECT_TRUE(modes & ICANON) << "the terminal is left in raw mode";
  EXPECT_TRUE(modes & ISIG) << "Ctrl+C no longer interrupts";
}

}  // namespace tillbok
