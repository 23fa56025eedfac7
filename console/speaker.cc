#include "console/speaker.h"

#include <alsa/asoundlib.h>

#include <pthread.h>

#include <csignal>
#include <functional>
#include <optional>

namespace tillbok {

namespace {

constexpr std::int16_t kAmplitude = 6000;
constexpr unsigned kLatencyMicroseconds = 50000;

// ALSA reports its troubles on standard error, which is the user's screen.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

class Pcm {
 public:
  Pcm() {
    snd_lib_error_set_handler(SilentAlsaError);
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return;
    }
    if (snd_pcm_nonblock(pcm_, 0) < 0 ||
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSpeakerRate,
                           1, kLatencyMicroseconds) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
  }
  ~Pcm() {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;

  bool ok() const { return pcm_ != nullptr; }

  void Play(const std::vector<std::int16_t>& samples) {
    std::size_t done = 0;
    while (done < samples.size()) {
      const snd_pcm_sframes_t n =
          snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
      } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
        return;
      }
    }
    snd_pcm_drain(pcm_);
    snd_pcm_prepare(pcm_);
  }

 private:
  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::vector<std::int16_t> ToneSamples(std::span<const Tone> tones, int rate) {
  std::vector<std::int16_t> samples;
  for (const Tone& tone : tones) {
    const long frames = static_cast<long>(tone.length.count()) * rate / 1'000'000;
    for (long i = 0; i < frames; ++i) {
      if (tone.frequency_hz <= 0) {
        samples.push_back(0);
        continue;
      }
      // Which half of its period sample i falls in.
      const long half_periods = i * 2 * tone.frequency_hz / rate;
      samples.push_back(half_periods % 2 == 0 ? kAmplitude
                                              : static_cast<std::int16_t>(-kAmplitude));
    }
  }
  return samples;
}

namespace {

// A thread that takes no signals: they go to the main thread, whose handlers
// restore the terminal.
std::jthread StartWithoutSignals(std::function<void(std::stop_token)> body) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::jthread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace

Speaker::Speaker() : worker_(StartWithoutSignals([this](std::stop_token stop) { Run(stop); })) {}

// The worker's wait ends when the jthread asks it to stop.
Speaker::~Speaker() = default;

void Speaker::Play(std::span<const Tone> tones) {
  std::vector<std::int16_t> samples = ToneSamples(tones);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(samples));
  }
  wake_.notify_one();
}

void Speaker::Run(std::stop_token stop) {
  // Opened on the first tones, so a program that never sounds one never
  // touches the sound card.
  std::optional<Pcm> pcm;
  for (;;) {
    std::vector<std::int16_t> samples;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      samples = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!pcm) pcm.emplace();
    if (pcm->ok()) pcm->Play(samples);
  }
}

}  // namespace tillbok
