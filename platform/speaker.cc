#include "platform/speaker.h"

#include <alsa/asoundlib.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <type_traits>

namespace tillbok {

namespace {

constexpr std::int16_t kAmplitude = 6000;
constexpr unsigned kLatencyMicroseconds = 50000;
// How often a wait on the device looks whether the speaker is to stop.
constexpr int kStopCheckMs = 20;

// ALSA reports its troubles on standard error, which is the user's screen.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library, loaded on the first tones by the speaker's thread: the
// register does not wait for it to load at start, and one that never sounds
// a tone never maps it.
struct Alsa {
  decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) set_params = nullptr;
  decltype(&snd_pcm_writei) write = nullptr;
  decltype(&snd_pcm_wait) wait = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_state) state = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
};

// Empty without the library (no sound then).
const Alsa* LoadAlsa() {
  static const std::optional<Alsa> alsa = []() -> std::optional<Alsa> {
    void* const library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    Alsa functions;
    bool found = true;
    const auto find = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      found &= function != nullptr;
    };
    find(functions.set_error_handler, "snd_lib_error_set_handler");
    find(functions.open, "snd_pcm_open");
    find(functions.set_params, "snd_pcm_set_params");
    find(functions.write, "snd_pcm_writei");
    find(functions.wait, "snd_pcm_wait");
    find(functions.recover, "snd_pcm_recover");
    find(functions.drain, "snd_pcm_drain");
    find(functions.drop, "snd_pcm_drop");
    find(functions.state, "snd_pcm_state");
    find(functions.prepare, "snd_pcm_prepare");
    find(functions.close, "snd_pcm_close");
    if (!found) {
      ::dlclose(library);
      return std::nullopt;
    }
    return functions;
  }();
  return alsa ? &*alsa : nullptr;
}

// The device stays non-blocking: every wait on it is a poll with a timeout,
// so a stop is seen within kStopCheckMs wherever ALSA lets go.
class SoundCard : public ToneSink {
 public:
  SoundCard(const Alsa& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
  ~SoundCard() override { alsa_.close(pcm_); }
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  void Play(std::span<const std::int16_t> samples, const std::atomic<bool>& stop) override {
    std::size_t done = 0;
    while (done < samples.size()) {
      if (stop) {
        alsa_.drop(pcm_);
        return;
      }
      const snd_pcm_sframes_t n = alsa_.write(pcm_, samples.data() + done, samples.size() - done);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == -EAGAIN) {
        const int waited = alsa_.wait(pcm_, kStopCheckMs);
        if (waited < 0 && alsa_.recover(pcm_, waited, 1) < 0) return;
      } else if (alsa_.recover(pcm_, static_cast<int>(n), 1) < 0) {
        return;
      }
    }
    // Lets the last samples sound; without blocking, the drain only starts.
    alsa_.drain(pcm_);
    while (alsa_.state(pcm_) == SND_PCM_STATE_DRAINING) {
      if (stop) {
        alsa_.drop(pcm_);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    }
    alsa_.prepare(pcm_);
  }

 private:
  const Alsa& alsa_;
  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<ToneSink> OpenSoundCard() {
  const Alsa* const alsa = LoadAlsa();
  if (alsa == nullptr) return nullptr;
  alsa->set_error_handler(SilentAlsaError);
  snd_pcm_t* pcm = nullptr;
  if (alsa->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (alsa->set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSpeakerRate, 1,
                       kLatencyMicroseconds) < 0) {
    alsa->close(pcm);
    return nullptr;
  }
  return std::make_unique<SoundCard>(*alsa, pcm);
}

std::vector<std::int16_t> ToneSamples(std::span<const Tone> tones, int rate) {
  std::vector<std::int16_t> samples;
  long all_frames = 0;
  for (const Tone& tone : tones) {
    all_frames += static_cast<long>(tone.length.count()) * rate / 1'000'000;
  }
  samples.reserve(static_cast<std::size_t>(all_frames));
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

// What the speaker and its thread share; the thread keeps it alive when it
// is left behind on a stalled device.
struct Speaker::Shared {
  explicit Shared(SinkOpener opener) : open_sink(std::move(opener)) {}

  const SinkOpener open_sink;
  std::mutex mutex;
  std::condition_variable changed;
  // Under `mutex`. Tones, not samples: the thread works the samples out,
  // so the program goes on at once.
  std::optional<std::vector<Tone>> waiting;
  bool closing = false;
  bool finished = false;
  // Set when the speaker gives up waiting: the sink is to stop at once.
  std::atomic<bool> stop{false};
};

namespace {

// A thread that takes no signals: they go to the main thread, whose handlers
// restore the terminal.
template <typename Body>
std::thread StartWithoutSignals(Body body) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace

Speaker::Speaker() : Speaker(OpenSoundCard) {}

Speaker::Speaker(SinkOpener open_sink, Duration give_up)
    : shared_(std::make_shared<Shared>(std::move(open_sink))), give_up_(give_up) {}

Speaker::~Speaker() {
  if (!worker_.joinable()) return;  // never sounded a tone
  std::unique_lock lock(shared_->mutex);
  shared_->closing = true;
  shared_->waiting.reset();
  shared_->changed.notify_all();
  if (shared_->changed.wait_for(lock, give_up_, [this] { return shared_->finished; })) {
    lock.unlock();
    worker_.join();
    return;
  }
  // Stuck in the device (an open or a write that never returns): the thread
  // touches nothing but what it shares, so it can be left to the end of the
  // process.
  shared_->stop = true;
  lock.unlock();
  worker_.detach();
}

void Speaker::Play(std::span<const Tone> tones) {
  std::vector<Tone> run(tones.begin(), tones.end());
  {
    std::lock_guard lock(shared_->mutex);
    shared_->waiting = std::move(run);
  }
  // Started with the first tones: starting a thread takes a tenth of a
  // millisecond, which the chirp's hold then covers.
  if (!worker_.joinable()) {
    worker_ = StartWithoutSignals([shared = shared_] { Run(shared); });
    return;
  }
  shared_->changed.notify_all();
}

std::size_t Speaker::waiting() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->waiting ? 1 : 0;
}

void Speaker::Run(const std::shared_ptr<Shared>& shared) {
  // Opened on the first tones, so a program that never sounds one never
  // touches the sound card.
  std::unique_ptr<ToneSink> sink;
  bool opened = false;
  for (;;) {
    std::vector<Tone> tones;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->waiting || shared->closing; });
      if (!shared->waiting) break;
      tones = std::move(*shared->waiting);
      shared->waiting.reset();
    }
    if (!opened) {
      sink = shared->open_sink();
      opened = true;
    }
    if (sink) sink->Play(ToneSamples(tones), shared->stop);
    if (shared->stop) break;
  }
  sink.reset();
  std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace tillbok
