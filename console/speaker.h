#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "console/device.h"

namespace tillbok {

inline constexpr int kSpeakerRate = 22050;

// The samples of the tones one after the other: a square wave at each
// frequency, mono, signed 16-bit, at `rate` samples a second.
std::vector<std::int16_t> ToneSamples(std::span<const Tone> tones, int rate = kSpeakerRate);

// The PC speaker on the sound card's "default" device. Tones are played by a
// thread of their own, so Play returns at once. Without a sound device (or
// when it fails) the tones are silently not heard; no message is printed.
class Speaker {
 public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void Play(std::span<const Tone> tones);

 private:
  void Run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::vector<std::int16_t>> queue_;
  std::jthread worker_;  // last: it uses the members above
};

}  // namespace tillbok
