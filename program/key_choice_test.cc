/*
 * Drives AnswerKey with a small key table under both chirp rules, then compares the step it
 * returns with the tones, bells and hook calls recorded by a program made new for that case.
 */
#include "program/key_choice.h"

#include <gtest/gtest.h>

#include "tests/program_fixture.h"

namespace tillbok {
namespace {

// Uses a program-wide counter as the tally of `before` calls; it starts at 0 in each new
// TestProgram, so 1 means one call.
void CountCall(Program& program) { ++program.state.PrintsOnPage; }

// The second "1" row must never be reached: a result of kExtraScreen, or a tally of 0, would show
// the scan had passed the first match.
constexpr KeyChoice kChoices[] = {
    {"Q", Step::kQuit, nullptr, true},
    {"1", Step::kMainMenu, CountCall},
    {"1", Step::kExtraScreen},
};

TEST(KeyChoiceTest, FirstRowWithTheExactKeyWinsWithTheSoundsOfTheRules) {
  static const struct {
    const char* name;
    Key key;
    KeyRules rules;
    std::optional<Step> next;
    std::size_t tones;  // 8 for one chirp
    std::size_t bells;
    int calls;
  } kCases[] = {
      {"chosen key, chirp for chosen keys",
       "1",
       {KeyRules::Chirp::kChosenKeys, 2},
       Step::kMainMenu,
       8,
       0,
       1},
      {"silent row", "Q", {KeyRules::Chirp::kChosenKeys, 2}, Step::kQuit, 0, 0, 0},
      {"silent row, chirp for every key",
       "Q",
       {KeyRules::Chirp::kEveryKey, 1},
       Step::kQuit,
       8,
       0,
       0},
      {"wrong key, two beeps", "q", {KeyRules::Chirp::kChosenKeys, 2}, std::nullopt, 0, 2, 0},
      {"wrong key, chirp and a beep", "2", {KeyRules::Chirp::kEveryKey, 1}, std::nullopt, 8, 1, 0},
      {"extended key ending in the letter",
       std::string("\0Q", 2),
       {KeyRules::Chirp::kEveryKey, 1},
       std::nullopt,
       8,
       1,
       0},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    EXPECT_EQ(AnswerKey(test.program, c.key, kChoices, c.rules), c.next) << c.name;
    EXPECT_EQ(test.device.tones().size(), c.tones) << c.name;
    EXPECT_EQ(test.device.bells().size(), c.bells) << c.name;
    EXPECT_EQ(test.program.state.PrintsOnPage, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace tillbok
