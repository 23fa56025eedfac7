#pragma once

#include <chrono>

#include "console/device.h"

namespace tillbok {

// The watch's pause before it tries again while syncs fail: 1 s, doubling
// with each failure up to a minute, so a server away for hours is asked once
// a minute; back to 1 s once a sync succeeds.
class RetryPause {
 public:
  static constexpr Duration kFirst = std::chrono::seconds(1);
  static constexpr Duration kLongest = std::chrono::seconds(60);

  // The pause to wait after a failure.
  Duration Failed() {
    const Duration pause = next_;
    next_ = next_ * 2 < kLongest ? next_ * 2 : kLongest;
    return pause;
  }
  void Succeeded() { next_ = kFirst; }

 private:
  Duration next_ = kFirst;
};

}  // namespace tillbok
