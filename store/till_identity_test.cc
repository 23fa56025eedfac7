/*
 * Checks the naming rules, the round trip through the record and the refusal of damaged records.
 * Identities come from the real random source, so the tests compare properties and round trips,
 * not fixed identifiers or keys.
 */
#include "store/till_identity.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

TEST(TillIdentity, NamesTakenAndRefused) {
  struct Case {
    const char* name;
    bool taken;
  } const cases[] = {
      {"Till 1", true},
      {"north-shop.till_2", true},
      {"12345678901234567890123456789012", true},
      {"123456789012345678901234567890123", false},  // 33 characters
      {"", false},
      {" Till", false},
      {"Till ", false},
      {"-till", false},
      {"till;drop", false},
      {"a\nb", false},
      // Every letter code page 437 holds, each one byte of the 32.
      {"Främre", true},
      {"Åsa ÉÑ ßƒ ΩΣδ µ", true},
      {"ääääääääääääääääääääääääääääääää", true},
      {"äääääääääääääääääääääääääääääääää", false},  // 33 letters
      {"Till ☺", false},                             // in the code page, but no letter
      {"Till €", false},                             // not in the code page
      {"Till ł", false},
      {"Fr\xC3", false},         // UTF-8 cut short
      {"Fr\xC0\xA4mre", false},  // overlong
      {"Fr\x84mre", false},      // the stored byte, which is no UTF-8
  };
  // The name is streamed so that a failure tells which row broke, and the loop still goes on to
  // the rest.
  for (const Case& c : cases) EXPECT_EQ(IsTillName(c.name), c.taken) << c.name;
}

TEST(TillIdentity, NewIdentitiesDifferAndSurviveTheirRecord) {
  const TillIdentity first = NewTillIdentity("Till 1");
  const TillIdentity second = NewTillIdentity("Till 1");
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.key, second.key);
  EXPECT_EQ(first.id.size(), 32u);
  const std::string record = EncodeTillIdentity(first);
  ASSERT_EQ(record.size(), static_cast<std::size_t>(kTillLength));
  // The defaulted == compares name, identifier and key together.
  EXPECT_EQ(DecodeTillIdentity(record), first);
}

TEST(TillIdentity, ANameIsStoredInCodePage437) {
  TillIdentity till = NewTillIdentity("Främre ß");
  const std::string record = EncodeTillIdentity(till);
  // Eight characters and 24 blanks fill the 32-byte field, though the name takes ten bytes in
  // UTF-8.
  EXPECT_EQ(record.substr(0, 32), "Fr\x84mre \xE1" + std::string(24, ' '));
  EXPECT_EQ(DecodeTillIdentity(record), till);
}

TEST(TillIdentity, OnlyItsOwnRecordDecodes) {
  const std::string record = EncodeTillIdentity(NewTillIdentity("Till 1"));
  std::string capital_hex = record;
  // Offset 40 lies in the identifier, which spans 32 to 63, and 'G' is no hex digit.
  capital_hex[40] = 'G';
  std::string bad_name = record;
  // Only trailing blanks are stripped, so this leading one stays and IsTillName refuses the name.
  bad_name[0] = ' ';
  std::string key_cut = record;
  key_cut[127] = ' ';
  for (const std::string& damaged :
       {std::string(), record.substr(1), record + " ", capital_hex, bad_name, key_cut,
        std::string(kTillLength, '\0'), std::string(kTillLength, ' ')}) {
    EXPECT_FALSE(DecodeTillIdentity(damaged)) << damaged;
  }
  TillIdentity wrong = NewTillIdentity("Till 1");
  // The identifier stays good, so the name alone makes encoding throw.
  wrong.name = "no;name";
  EXPECT_THROW(EncodeTillIdentity(wrong), std::invalid_argument);
}

}  // namespace
}  // namespace tillbok
