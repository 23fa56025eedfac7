#include "sync/retry_pause.h"

#include <gtest/gtest.h>

#include <vector>

namespace tillbok {
namespace {

std::vector<long> Pauses(RetryPause& pause, int failures) {
  std::vector<long> seconds;
  for (int i = 0; i < failures; ++i) {
    seconds.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(pause.Failed()).count()));
  }
  return seconds;
}

TEST(RetryPause, DoublesToAMinuteAndStartsAgainAfterASuccess) {
  RetryPause pause;
  EXPECT_EQ(Pauses(pause, 9), (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  pause.Succeeded();
  EXPECT_EQ(Pauses(pause, 3), (std::vector<long>{1, 2, 4}));
}

}  // namespace
}  // namespace tillbok
