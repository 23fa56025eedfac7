#pragma once

#include <csignal>

namespace tillbok {

// Holds back, while it lives, the signals by which the program is stopped from
// outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the like); one that arrives
// meanwhile takes effect when the hold ends. For work that must not be cut in
// two, such as the files of one save. Crash signals are never held.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tillbok
