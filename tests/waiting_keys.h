#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tillbok {

// A pseudo-terminal whose keyboard side has `typed` waiting, unread, in raw
// mode; the image name can be made a link to its terminal side.
class WaitingKeys {
 public:
  explicit WaitingKeys(std::string_view typed) {
    EXPECT_EQ(openpty(&keyboard_, &terminal_, nullptr, nullptr, nullptr), 0);
    termios raw;
    tcgetattr(terminal_, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal_, TCSANOW, &raw);
    EXPECT_EQ(write(keyboard_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  ~WaitingKeys() {
    close(keyboard_);
    close(terminal_);
  }
  WaitingKeys(const WaitingKeys&) = delete;
  WaitingKeys& operator=(const WaitingKeys&) = delete;

  std::filesystem::path device() const { return ttyname(terminal_); }
  // What the terminal side still has to read.
  std::string Unread() const {
    std::string unread;
    char buffer[64];
    for (pollfd ready{terminal_, POLLIN, 0}; poll(&ready, 1, 100) > 0;) {
      const ssize_t n = read(terminal_, buffer, sizeof buffer);
      if (n <= 0) break;
      unread.append(buffer, static_cast<std::size_t>(n));
    }
    return unread;
  }

 private:
  int keyboard_ = -1;
  int terminal_ = -1;
};

}  // namespace tillbok
