#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tillbok {
namespace {

using std::chrono::milliseconds;

// Sign changes in samples [from, to): two for each full period.
int SignChanges(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int changes = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++changes;
  }
  return changes;
}

TEST(ToneSamplesTest, EachToneLastsItsLengthAtItsFrequency) {
  const std::array<Tone, 3> tones = {
      {{440, milliseconds(100)}, {0, milliseconds(50)}, {1000, milliseconds(200)}}};
  const std::vector<std::int16_t> samples = ToneSamples(tones, 22050);
  ASSERT_EQ(samples.size(), 2205u + 1102u + 4410u);
  // 440 Hz for 0.1 s: 44 periods.
  EXPECT_NEAR(SignChanges(samples, 0, 2205), 88, 1);
  for (std::size_t i = 2205; i < 2205 + 1102; ++i) ASSERT_EQ(samples[i], 0) << i;
  // 1000 Hz for 0.2 s: 200 periods.
  EXPECT_NEAR(SignChanges(samples, 2205 + 1102, samples.size()), 400, 1);
}

TEST(SpeakerTest, PlayReturnsAtOnceWithOrWithoutASoundDevice) {
  Speaker speaker;
  const std::array<Tone, 1> tone = {{{440, milliseconds(500)}}};
  const auto start = std::chrono::steady_clock::now();
  speaker.Play(tone);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100));
}

// A sound device that holds each run of samples for `hold` whatever the
// speaker says, as one stuck in the kernel does, and notes what it played.
struct HeldDevice {
  explicit HeldDevice(Duration hold_for) : hold(hold_for) {}

  // Waits until `done` holds, for at most two seconds.
  bool Until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(2), done);
  }

  const Duration hold;
  std::mutex mutex;
  std::condition_variable changed;
  int begun = 0;
  std::vector<std::size_t> played;  // the length of each run, in samples
  bool told_to_stop = false;        // at the end of a run
  bool closed = false;
};

class HeldSink : public ToneSink {
 public:
  explicit HeldSink(std::shared_ptr<HeldDevice> device) : device_(std::move(device)) {}
  ~HeldSink() override {
    std::lock_guard lock(device_->mutex);
    device_->closed = true;
    device_->changed.notify_all();
  }
  HeldSink(const HeldSink&) = delete;
  HeldSink& operator=(const HeldSink&) = delete;

  void Play(std::span<const std::int16_t> samples, const std::atomic<bool>& stop) override {
    {
      std::lock_guard lock(device_->mutex);
      ++device_->begun;
      device_->changed.notify_all();
    }
    std::this_thread::sleep_for(device_->hold);
    std::lock_guard lock(device_->mutex);
    device_->played.push_back(samples.size());
    device_->told_to_stop = stop;
    device_->changed.notify_all();
  }

 private:
  std::shared_ptr<HeldDevice> device_;
};

SinkOpener Opener(const std::shared_ptr<HeldDevice>& device) {
  return [device] { return std::make_unique<HeldSink>(device); };
}

// Run k: one tone k times 50 microseconds long, so that its number of
// samples tells it from the others.
std::array<Tone, 1> ToneRun(int k) { return {{{440, std::chrono::microseconds(50 * k)}}}; }
std::size_t SamplesOf(int k) { return ToneSamples(ToneRun(k)).size(); }

TEST(SpeakerTest, TonesWhileTheDeviceIsHeldKeepOneRunWaitingTheNewest) {
  auto device = std::make_shared<HeldDevice>(milliseconds(300));
  Speaker speaker(Opener(device));
  speaker.Play(ToneRun(1));
  ASSERT_TRUE(device->Until([&] { return device->begun == 1; }));
  for (int k = 2; k <= 601; ++k) {
    speaker.Play(ToneRun(k));
    ASSERT_EQ(speaker.waiting(), 1u) << "after " << k - 1 << " runs";
  }
  {
    std::lock_guard lock(device->mutex);
    EXPECT_TRUE(device->played.empty()) << "Play waited for the device";
  }
  ASSERT_TRUE(device->Until([&] { return device->played.size() == 2; }));
  EXPECT_EQ(device->played, (std::vector<std::size_t>{SamplesOf(1), SamplesOf(601)}));
  EXPECT_EQ(speaker.waiting(), 0u);
}

TEST(SpeakerTest, EndLetsTheTonesSoundingFinish) {
  auto device = std::make_shared<HeldDevice>(milliseconds(30));
  {
    Speaker speaker(Opener(device));
    speaker.Play(ToneRun(1));
    ASSERT_TRUE(device->Until([&] { return device->begun == 1; }));
    speaker.Play(ToneRun(2));
  }
  std::lock_guard lock(device->mutex);
  EXPECT_EQ(device->played, (std::vector<std::size_t>{SamplesOf(1)})) << "the waiting run dropped";
  EXPECT_FALSE(device->told_to_stop);
  EXPECT_TRUE(device->closed) << "the thread was joined";
}

TEST(SpeakerTest, EndLeavesAStalledDeviceBehind) {
  // Held well past the speaker's bound.
  auto device = std::make_shared<HeldDevice>(milliseconds(600));
  {
    Speaker speaker(Opener(device));
    speaker.Play(ToneRun(1));
    ASSERT_TRUE(device->Until([&] { return device->begun == 1; }));
  }
  {
    std::lock_guard lock(device->mutex);
    EXPECT_TRUE(device->played.empty()) << "the end waited for the device";
  }
  // The thread left behind ends once the device lets go, told to stop.
  ASSERT_TRUE(device->Until([&] { return device->closed; }));
  EXPECT_EQ(device->played.size(), 1u);
  EXPECT_TRUE(device->told_to_stop);
}

}  // namespace
}  // namespace tillbok
