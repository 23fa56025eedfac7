// The instruction manual: turning its 23 pages and leaving it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "manual/manual.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

const Key kLeft(ArrowLeft);
const Key kRight(ArrowRight);

using ManualTest = Scenario;

// The opening screen's "3": page 1. From the main menu: "1", then "4".
Script FromTheOpeningScreen() { return std::move(Script().Type("3")); }
// Type returns the script itself, here a temporary, so its contents are moved out before it is
// gone.
Script FromTheMainMenu() { return std::move(Script().Type("14")); }

// Returns the script it was given, so more keys can be chained on. Zero times presses nothing,
// which the wrong-key cases for page 1 rely on.
Script& Turn(Script& script, const Key& key, int times) {
  for (int i = 0; i < times; ++i) script.Press(key);
  return script;
}

TEST_F(ManualTest, RightArrowTurnsToThePageAfterUntilTheLastLeavesTheManual) {
  Script script = FromTheOpeningScreen();
  // The manual opens on page 1, so 22 presses reach page 1 + 22 = 23, the last.
  Turn(script, kRight, 22);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("DATA.023"));
  EXPECT_TRUE(device().bells().empty());

  Script past = FromTheOpeningScreen();
  Turn(past, kRight, 23);
  EXPECT_EQ(Run(std::move(past)), std::nullopt);
  EXPECT_TRUE(ShowsImage("INITIAL.000")) << "back where it was opened";

  // The same 23 presses end on the main menu's screen here, so the way out depends on where the
  // manual was opened.
  Script from_menu = FromTheMainMenu();
  Turn(from_menu, kRight, 23);
  EXPECT_EQ(Run(std::move(from_menu)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
}

TEST_F(ManualTest, LeftArrowAndTheLetterKTurnBack) {
  Script script = FromTheOpeningScreen();
  // Four presses reach page 5 and K turns back to 4; below, ten reach page 11 and the arrow turns
  // back to 10.
  Turn(script, kRight, 4).Type("K");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("DATA.004"));
  Script left = FromTheOpeningScreen();
  Turn(left, kRight, 10).Press(kLeft);
  EXPECT_EQ(Run(std::move(left)), std::nullopt);
  EXPECT_TRUE(ShowsImage("DATA.010"));
}

TEST_F(ManualTest, WrongKeysShowTheNoticeWithThePagesKeys) {
  // Page 1 has no page before it, so its notice leaves out the left arrow. Page 23 still offers
  // the right arrow, which leaves the manual there.
  static const struct {
    const char* name;
    int page;
    Key key;
    std::string_view legal;
  } kCases[] = {
      {"left arrow on page 1", 1, kLeft, "Press Q, M, or --> "},
      {"K on page 1", 1, "K", "Press Q, M, or --> "},
      {"lower-case k", 5, "k", "Press Q, M, <-- or --> "},
      {"lower-case m", 7, "m", "Press Q, M, <-- or --> "},
      {"lower-case q", 23, "q", "Press Q, M, <-- or --> "},
      {"an up arrow", 2, Key(ArrowUp), "Press Q, M, <-- or --> "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TextScreen during;
    Script script = FromTheOpeningScreen();
    // The screen is copied while the notice stands, because the page is back by the time Run
    // returns.
    Turn(script, kRight, c.page - 1).Press(c.key).Then([&] { during = device().screen(); });
    script.Wait(PauseLength(2) + std::chrono::milliseconds(10));
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    EXPECT_EQ(during.TextAt(2, 25, 14), " ENTRY ERROR: ");
    EXPECT_EQ(during.AttributeAt(2, 25), Attribute(31, 4));
    // The label fills 14 columns from 25, so the keys start at 25 + 14 = 39.
    EXPECT_EQ(during.TextAt(2, 39, static_cast<int>(c.legal.size())), c.legal);
    EXPECT_EQ(during.AttributeAt(2, 39), Attribute(15, 4));
    EXPECT_EQ(device().bells().size(), 1u);
    EXPECT_TRUE(ShowsImage(ManualPageImage(c.page))) << "the same page again after 2 seconds";
  }
}

TEST_F(ManualTest, KeyDuringTheNoticeIsTakenOnTheSamePage) {
  Script script = FromTheOpeningScreen();
  // Page 5 refuses x, and the arrow pressed next still counts, giving page 6.
  Turn(script, kRight, 4).Type("x").Press(kRight);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("DATA.006"));
  EXPECT_LT(device().Now(), std::chrono::seconds(3));
}

TEST_F(ManualTest, MainMenuKeyLeavesForWhereTheManualWasOpened) {
  Script script = FromTheOpeningScreen();
  Turn(script, kRight, 6).Type("M");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("INITIAL.000"));
  // Opened again from the opening screen, then from the main menu.
  Script again = FromTheOpeningScreen();
  // Opened first from the opening screen and then from the main menu: the second opening must
  // replace the place to return to.
  again.Type("M").Type("3").Type("M").Type("1").Type("4");
  Turn(again, kRight, 6).Type("M");
  EXPECT_EQ(Run(std::move(again)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  const auto tax = File("TAX.REC");
  Script reload = FromTheMainMenu();
  // TAX.REC goes while the manual is open, so only the return to the main menu can bring it back.
  reload.Then([tax] { std::filesystem::remove(tax); }).Type("M");
  EXPECT_EQ(Run(std::move(reload)), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(tax)) << "the main menu's reload ran again";
}

TEST_F(ManualTest, QuitEndsTheRegisterFromAnyPage) {
  Script script = FromTheMainMenu();
  Turn(script, kRight, 11).Type("Q");
  EXPECT_EQ(Run(std::move(script)), kExitQuit);
}

TEST_F(ManualTest, PageMissingWhileItIsShownStopsTheProgram) {
  const auto page = File("DATA.002");
  Script script = FromTheOpeningScreen();
  // No page is turned after the removal, so the loss must be noticed while page 2 stands.
  script.Press(kRight).Wait(std::chrono::seconds(1)).Then([page] {
    std::filesystem::remove(page);
  });
  script.Wait(std::chrono::seconds(1)).KeyAfterTheReport();
  EXPECT_EQ(Run(std::move(script)), kExitFatal);
  EXPECT_NE(report().find("File not found"), std::string::npos) << report();
}

}  // namespace
}  // namespace tillbok
