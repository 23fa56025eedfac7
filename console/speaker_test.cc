/*
 * Checks the generated samples by their number and sign changes, and that playing a tone does not
 * hold up the caller.
 */
#include "console/speaker.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace tillbok {
namespace {

using std::chrono::milliseconds;

// Sign changes in samples [from, to): two for each full period.
int SignChanges(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int changes = 0;
  // Starts one past `from`, so a jump from the tone before is not counted.
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++changes;
  }
  return changes;
}

TEST(ToneSamplesTest, EachToneLastsItsLengthAtItsFrequency) {
  const std::array<Tone, 3> tones = {
      {{440, milliseconds(100)}, {0, milliseconds(50)}, {1000, milliseconds(200)}}};
  const std::vector<std::int16_t> samples = ToneSamples(tones, 22050);
  // Part samples are dropped: 50 ms at 22050 a second is 1102.5, giving 1102.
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
  // The tone lasts 500 ms, so a Play that waited for it to sound would overrun the 100 ms limit.
  speaker.Play(tone);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100));
}

}  // namespace
}  // namespace tillbok
