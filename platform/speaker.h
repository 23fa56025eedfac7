#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "console/device.h"

namespace tillbok {

inline constexpr int kSpeakerRate = 22050;
// How long the speaker's end waits for tones still sounding before it leaves
// a stalled sound device behind.
inline constexpr Duration kSpeakerGiveUp = std::chrono::milliseconds(200);

// The samples of the tones one after the other: a square wave at each
// frequency, mono, signed 16-bit, at `rate` samples a second.
std::vector<std::int16_t> ToneSamples(std::span<const Tone> tones, int rate = kSpeakerRate);

// Where the speaker's samples go. Play returns once they have sounded; it
// should give up soon after `stop` is set, but a stalled device may hold it
// for ever, and the speaker copes with that.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void Play(std::span<const std::int16_t> samples, const std::atomic<bool>& stop) = 0;
};

// Opens the sink on the speaker's own thread; may block as the device does.
// Nothing (no device) means the tones are not heard.
using SinkOpener = std::function<std::unique_ptr<ToneSink>()>;

// The sound card's "default" device, or nothing when it cannot be opened or
// the ALSA library (libasound.so.2) is not there.
// ALSA's complaints are kept off the user's screen.
std::unique_ptr<ToneSink> OpenSoundCard();

// The PC speaker. Tones are played by a thread of their own, started with
// the first tones, so the program never waits for the sound device: Play returns at once, and at
// most one run of tones waits behind the one sounding (a newer one replaces it). Without a sound
// device (or when it fails) the tones are silently not heard.
class Speaker {
 public:
  // On the sound card.
  Speaker();
  // On what `open_sink` opens, with the first tones.
  explicit Speaker(SinkOpener open_sink, Duration give_up = kSpeakerGiveUp);
  // Drops the tones still waiting and lets those sounding finish for up to
  // `give_up`; a device still busy then is left behind with its thread.
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void Play(std::span<const Tone> tones);
  // Runs of tones waiting to start: 0 or 1.
  std::size_t waiting() const;

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);

  // Also held by the thread, which may outlive the speaker.
  std::shared_ptr<Shared> shared_;
  Duration give_up_;
  std::thread worker_;
};

}  // namespace tillbok
