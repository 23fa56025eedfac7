/*
 * Raises stop signals while a SignalHold lives and checks that their handler runs only once the
 * hold has ended.
 */
#include "platform/signal_hold.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/child_process.h"

namespace tillbok {
namespace {

TEST(SignalHoldTest, StopFromOutsideWaitsForTheHoldToEnd) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const std::string seen = InChild([signal] {
      // Static, so that the handler, which can capture nothing, reaches it.
      static volatile std::sig_atomic_t arrived = 0;
      std::signal(signal, [](int) { arrived = 1; });
      std::string seen;
      {
        const SignalHold hold;
        // Were the signal not blocked, its handler would run before raise returns.
        std::raise(signal);
        seen += arrived ? "during " : "held ";
      }
      seen += arrived ? "after" : "lost";
      return seen;
    });
    EXPECT_EQ(seen, "held after") << strsignal(signal);
  }
}

}  // namespace
}  // namespace tillbok
