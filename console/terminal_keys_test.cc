/*
 * Checks the decoder from outside: text or curses key codes go in, and the resulting list of keys
 * is compared with what a PC keyboard would give. Most of the checks go through Decode, which also
 * signals the end of input, so a trailing Escape counts as a key. Two tables cover single keys and
 * sequences, and the tests after them cover what depends on state kept between calls: refused
 * characters, split sequences, Alt, Caps Lock and Clear.
 */
#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <curses.h>

namespace tillbok {
namespace {

Key K(std::string_view key) { return Key(key); }
// Builds the two-byte form, a NUL and then the code. Codes may be written as characters, so
// Scan(';') and Scan(59) are the same key, F1.
Key Scan(int code) { return Key{'\0', static_cast<char>(code)}; }

std::vector<Key> Decode(KeyDecoder& decoder, std::u32string_view typed) {
  for (char32_t c : typed) decoder.FeedCharacter(c);
  // Ends the input on each call, so a test that splits a sequence between two calls must not split
  // it right after the Escape, which would then be delivered as a key.
  decoder.EndOfInput();
  std::vector<Key> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

TEST(KeyDecoderTest, TypedCharactersAndSequencesGiveTheKeysOfAPc) {
  static const struct {
    const char* name;
    // A view rather than a pointer, so that the Ctrl+@ case can hold a NUL by giving its length.
    std::u32string_view typed;
    bool caps_lock;
    std::vector<Key> keys;
  } kCases[] = {
      {"digit", U"3", false, {"3"}},
      {"letter", U"q", false, {"q"}},
      {"letter under Caps Lock", U"q", true, {"Q"}},
      {"shifted letter under Caps Lock", U"Q", true, {"q"}},
      {"digit under Caps Lock", U"1", true, {"1"}},
      {"carriage return", U"\r", false, {"\r"}},
      {"line feed", U"\n", false, {"\r"}},
      {"delete as backspace", U"\x7f", false, {"\b"}},
      {"backspace", U"\b", false, {"\b"}},
      {"tab", U"\t", false, {"\t"}},
      {"lone escape", U"\x1b", false, {"\x1b"}},
      {"two lone escapes", U"\x1b\x1b", false, {"\x1b", "\x1b"}},
      {"escape, then an arrow", U"\x1b\x1b[D", false, {"\x1b", K(ArrowLeft)}},
      {"ctrl+c", U"\x03", false, {"\x03"}},
      {"ctrl+@", std::u32string_view(U"\0", 1), false, {Scan(3)}},
      {"e acute", U"é", false, {"\x82"}},
      {"n tilde", U"ñ", true, {"\xA4"}},
      {"pound sign", U"£", false, {"\x9C"}},
      {"one half", U"½", false, {"\xAB"}},
      {"left", U"\x1b[D", false, {K(ArrowLeft)}},
      {"right", U"\x1b[C", false, {K(ArrowRight)}},
      {"up", U"\x1b[A", false, {K(kArrowUp)}},
      {"down", U"\x1b[B", false, {K(kArrowDown)}},
      {"home", U"\x1b[H", false, {K(kHomeKey)}},
      {"end", U"\x1b[F", false, {K(kEndKey)}},
      {"vt220 home", U"\x1b[1~", false, {K(kHomeKey)}},
      {"vt220 end", U"\x1b[4~", false, {K(kEndKey)}},
      {"rxvt home", U"\x1b[7~", false, {K(kHomeKey)}},
      {"insert", U"\x1b[2~", false, {K(kInsertKey)}},
      {"delete", U"\x1b[3~", false, {K(kDeleteKey)}},
      {"page up", U"\x1b[5~", false, {K(kPageUpKey)}},
      {"page down", U"\x1b[6~", false, {K(kPageDownKey)}},
      {"F1 vt220", U"\x1b[11~", false, {Scan(';')}},
      {"F5", U"\x1b[15~", false, {Scan('?')}},
      {"F6", U"\x1b[17~", false, {Scan('@')}},
      {"F10", U"\x1b[21~", false, {Scan('D')}},
      {"F11", U"\x1b[23~", false, {Scan(133)}},
      {"F12", U"\x1b[24~", false, {Scan(134)}},
      {"application left", U"\x1bOD", false, {K(ArrowLeft)}},
      {"application home", U"\x1bOH", false, {K(kHomeKey)}},
      {"application F1", U"\x1bOP", false, {Scan(';')}},
      {"application F4", U"\x1bOS", false, {Scan('>')}},
      {"keypad enter", U"\x1bOM", false, {"\r"}},
      {"keypad digit", U"\x1bOp", false, {"0"}},
      {"linux console F1", U"\x1b[[A", false, {Scan(';')}},
      {"linux console F5", U"\x1b[[E", false, {Scan('?')}},
      {"shift+left is left", U"\x1b[1;2D", false, {K(ArrowLeft)}},
      {"back tab", U"\x1b[Z", false, {Scan(15)}},
      {"sequence then a key",
       U"\x1b[D"
       U"3",
       false,
       {K(ArrowLeft), "3"}},
      // Dropped whole: nothing of them arrives as keys.
      {"ctrl+left", U"\x1b[1;5D", false, {}},
      {"unknown tilde key", U"\x1b[99~", false, {}},
      {"bracketed paste start", U"\x1b[200~", false, {}},
      {"SGR mouse report", U"\x1b[<0;10;5M", false, {}},
      {"X10 mouse report, then a key", U"\x1b[M !!x", false, {"x"}},
      {"alt+x", U"\x1bx", false, {}},
      {"unknown application key", U"\x1bOz", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case keeps an unfinished sequence or a Caps Lock setting from
    // reaching the next one.
    KeyDecoder decoder;
    decoder.SetCapsLock(c.caps_lock);
    EXPECT_EQ(Decode(decoder, c.typed), c.keys);
    // Dropped sequences must not count as refused: refusal is for typed characters that have no
    // code page 437 code, not for keys the register has no use for.
    EXPECT_EQ(decoder.TakeRefused(), 0);
  }
}

// The last two cases expect no key: KEY_MOUSE is not in the decoder's table, and F13 lies just
// past its F1 to F12 range.
TEST(KeyDecoderTest, CursesKeyCodesGiveTheKeysOfAPc) {
  static const struct {
    const char* name;
    int code;
    std::vector<Key> keys;
  } kCases[] = {
      {"left", KEY_LEFT, {K(ArrowLeft)}},
      {"right", KEY_RIGHT, {K(ArrowRight)}},
      {"up", KEY_UP, {K(kArrowUp)}},
      {"down", KEY_DOWN, {K(kArrowDown)}},
      {"home", KEY_HOME, {K(kHomeKey)}},
      {"end", KEY_END, {K(kEndKey)}},
      {"page up", KEY_PPAGE, {K(kPageUpKey)}},
      {"page down", KEY_NPAGE, {K(kPageDownKey)}},
      {"insert", KEY_IC, {K(kInsertKey)}},
      {"delete", KEY_DC, {K(kDeleteKey)}},
      {"F1", KEY_F(1), {Scan(59)}},
      {"F10", KEY_F(10), {Scan(68)}},
      {"F11", KEY_F(11), {Scan(133)}},
      {"F12", KEY_F(12), {Scan(134)}},
      {"keypad enter", KEY_ENTER, {"\r"}},
      {"backspace", KEY_BACKSPACE, {"\b"}},
      {"shifted left", KEY_SLEFT, {K(ArrowLeft)}},
      {"keypad upper left", KEY_A1, {K(kHomeKey)}},
      {"back tab", KEY_BTAB, {Scan(15)}},
      {"mouse", KEY_MOUSE, {}},
      {"shifted F1", KEY_F(13), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.FeedKeyCode(c.code);
    // The empty text adds no characters; the call just ends the input and collects what the key
    // code queued.
    EXPECT_EQ(Decode(decoder, U""), c.keys);
  }
}

TEST(KeyDecoderTest, CharactersOutsideTheCodePageAreRefusedOneBellEach) {
  KeyDecoder decoder;
  // The euro sign and the Chinese character have no code page 437 code, so they leave no gap
  // between "a" and "b" but raise the count to 2.
  EXPECT_EQ(Decode(decoder, U"a€b中"), (std::vector<Key>{"a", "b"}));
  EXPECT_EQ(decoder.TakeRefused(), 2);
  // Reading the count resets it, so the same refusals are not reported twice.
  EXPECT_EQ(decoder.TakeRefused(), 0);
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsStillOneKey) {
  KeyDecoder decoder;
  // Decode ends the input here, yet the decoder stays inside the sequence with "1;" stored. The
  // next call adds "2", making "1;2", and the final C then gives Right, as Shift is ignored.
  EXPECT_TRUE(Decode(decoder, U"\x1b[1;").empty());
  EXPECT_EQ(Decode(decoder, U"2C"), (std::vector<Key>{K(ArrowRight)}));
}

TEST(KeyDecoderTest, EscapeFollowedByACursesKeyIsAnAltCombinationAndDropped) {
  KeyDecoder decoder;
  decoder.FeedCharacter(U'\x1b');
  decoder.FeedKeyCode(KEY_LEFT);
  // Neither half may show up: the key code consumes the pending Escape, so ending the input finds
  // nothing left to deliver.
  EXPECT_TRUE(Decode(decoder, U"").empty());
}

// Both letters are still queued when the first is taken, which shows that the setting in force at
// decoding counts, not the one at TakeKey.
TEST(KeyDecoderTest, CapsLockAppliesToKeysDecodedAfterItChanges) {
  KeyDecoder decoder;
  decoder.FeedCharacter(U'a');
  decoder.SetCapsLock(true);
  decoder.FeedCharacter(U'a');
  EXPECT_EQ(decoder.TakeKey(), "a");
  EXPECT_EQ(decoder.TakeKey(), "A");
  // With the queue drained, TakeKey returns an empty key instead of failing.
  EXPECT_EQ(decoder.TakeKey(), "");
}

TEST(KeyDecoderTest, ClearDropsKeysAndAHalfReadSequence) {
  KeyDecoder decoder;
  decoder.FeedCharacter(U'1');
  decoder.FeedCharacter(U'\x1b');
  decoder.FeedCharacter(U'[');
  decoder.Clear();
  // Had the sequence survived Clear, this D would have completed ESC [ D and come out as Left; the
  // queued "1" must be gone too.
  EXPECT_EQ(Decode(decoder, U"D"), (std::vector<Key>{"D"}));
}

}  // namespace
}  // namespace tillbok
