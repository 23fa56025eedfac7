/*
 * Checks how PC colours and attribute bytes become terminal colours at each depth. The two
 * colour-depth tests load what PairsFor returns into a map keyed by pair number, then look up the
 * pair LookFor picks for each attribute, so both functions are held to one numbering.
 * TerminalColour is the yardstick there, which is why it is first checked against literal numbers.
 */
#include "platform/terminal_colours.h"

#include <gtest/gtest.h>

#include <map>

#include "console/text_screen.h"

namespace tillbok {
namespace {

TEST(TerminalColoursTest, PcColoursBecomeTheTerminalsNumbers) {
  static const struct {
    int pc;
    int terminal;
  } kCases[] = {
      {0, 0}, {1, 4},  {2, 2},   {3, 6},   {4, 1},  {5, 5},   {6, 3},   {7, 7},
      {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TerminalColour(c.pc), c.terminal) << "PC colour " << c.pc;
  }
}

TEST(TerminalColoursTest, DepthFollowsWhatTheTerminalOffers) {
  // The pair count includes pair 0, so a depth needs one more than it sets up: 64 is just enough
  // for eight colours, whose pairs run from 1 to 63.
  EXPECT_EQ(DepthFor(256, 65536), ColourDepth::kSixteen);
  EXPECT_EQ(DepthFor(16, 256), ColourDepth::kSixteen);
  EXPECT_EQ(DepthFor(16, 64), ColourDepth::kEight);  // too few pairs for 16 x 8
  EXPECT_EQ(DepthFor(8, 64), ColourDepth::kEight);
  EXPECT_EQ(DepthFor(8, 8), ColourDepth::kNone);
  EXPECT_EQ(DepthFor(0, 0), ColourDepth::kNone);
}

// Every attribute's pair, through the pairs set up, shows its own colours.
TEST(TerminalColoursTest, SixteenColoursGiveEachCombinationItsPair) {
  std::map<short, ColourPair> pairs;
  for (const ColourPair& pair : PairsFor(ColourDepth::kSixteen)) pairs[pair.pair] = pair;
  // A number listed twice would overwrite its entry and leave the map short.
  ASSERT_EQ(pairs.size(), 128u);
  // Foregrounds from 16 up are 0-15 again with blink: 17 on 2 uses pair 1 + 1 * 8 + 2 = 11, as 1
  // on 2 does.
  for (int foreground = 0; foreground < 32; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      SCOPED_TRACE(testing::Message() << foreground << " on " << background);
      const CellLook look = LookFor(Attribute(foreground, background), ColourDepth::kSixteen);
      // Asserted first, since operator[] would insert a zeroed entry for a missing pair.
      ASSERT_EQ(pairs.count(look.pair), 1u);
      EXPECT_EQ(pairs[look.pair].foreground, TerminalColour(foreground & 15));
      EXPECT_EQ(pairs[look.pair].background, TerminalColour(background));
      EXPECT_EQ(look.blink, foreground >= 16);
      EXPECT_FALSE(look.bold);
      EXPECT_FALSE(look.blank);
    }
  }
}

TEST(TerminalColoursTest, EightColoursShowBrightAsBoldWithinSixtyThreePairs) {
  std::map<short, ColourPair> pairs;
  for (const ColourPair& pair : PairsFor(ColourDepth::kEight)) pairs[pair.pair] = pair;
  ASSERT_EQ(pairs.size(), 63u);
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      SCOPED_TRACE(testing::Message() << foreground << " on " << background);
      const CellLook look = LookFor(Attribute(foreground, background), ColourDepth::kEight);
      ASSERT_EQ(pairs.count(look.pair), 1u);
      EXPECT_EQ(pairs[look.pair].background, TerminalColour(background));
      // Black on black borrows pair 56, grey on black, so its foreground is not compared; blank
      // hides the glyph instead.
      if (foreground == 0 && background == 0) {
        EXPECT_TRUE(look.blank);
        continue;
      }
      if (foreground == 8 && background == 0) continue;  // dark grey shown as grey
      EXPECT_EQ(pairs[look.pair].foreground, TerminalColour(foreground & 7));
      EXPECT_EQ(look.bold, foreground >= 8);
      EXPECT_FALSE(look.blank);
    }
  }
}

TEST(TerminalColoursTest, WithoutColoursBackgroundsAreReverseAndBrightIsBold) {
  const CellLook field = LookFor(Attribute(15, 1), ColourDepth::kNone);
  EXPECT_TRUE(field.reverse);
  EXPECT_TRUE(field.bold);
  EXPECT_EQ(field.pair, 0);
  const CellLook plain = LookFor(Attribute(7, 0), ColourDepth::kNone);
  EXPECT_FALSE(plain.reverse);
  EXPECT_FALSE(plain.bold);
  // Blank needs equal colours without brightness; 9 on 1 would still show, as bold.
  EXPECT_TRUE(LookFor(Attribute(1, 1), ColourDepth::kNone).blank);
  EXPECT_TRUE(LookFor(Attribute(31, 4), ColourDepth::kNone).blink);
  EXPECT_TRUE(PairsFor(ColourDepth::kNone).empty());
}

}  // namespace
}  // namespace tillbok
