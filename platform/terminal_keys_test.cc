/*
 * Plays terminal input into a KeyDecoder and checks that the keys coming out are the ones a PC
 * would give, either code-page characters or scan codes. Input goes through Decode, which feeds
 * the characters, ends the escape wait and drains the queue; tests about timing or queue order
 * call FeedCharacter and TakeKey themselves. Tables hold most cases, with a fresh decoder for each
 * row, so Caps Lock and half-read sequences stay within their row. Where the answer depends on the
 * terminal, the terminfo entry comes from a stub lookup or from TERM, set for a while by
 * TerminalOfType.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/terminal_strings.h"

namespace tillbok {
namespace {

// Lets a list of expected keys mix the named key constants with plain string literals.
Key K(std::string_view key) { return Key(key); }
// A key without a character is a zero byte followed by its scan code, so F1 is Scan(';'), which is
// 59. Codes above 127, such as 133 for F11, need the cast to fit the second byte.
Key Scan(int code) { return Key{'\0', static_cast<char>(code)}; }

// Each character typed with Alt, as an Escape before it.
std::u32string AltEach(std::u32string_view typed) {
  std::u32string sent;
  // The braces append two characters in one step: "qp" becomes Escape q Escape p, two separate Alt
  // keys rather than one Escape before the whole text.
  for (char32_t c : typed) sent += {U'\x1b', c};
  return sent;
}

// Feeds `typed`, then lets the escape delay pass.
std::vector<Key> Decode(KeyDecoder& decoder, std::u32string_view typed) {
  // No delay passes between the characters, so an Escape followed by more is read as the start of
  // a sequence or as Alt, not as the Escape key.
  for (char32_t c : typed) decoder.FeedCharacter(c);
  // Without this an Escape at the end, or a sequence cut short, would stay held in the decoder and
  // be missing from the result.
  decoder.GiveUp();
  // Taking the keys out until none is left keeps their order and leaves the queue empty, so a test
  // can call this again on the same decoder.
  std::vector<Key> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

TEST(KeyDecoderTest, TypedCharactersAndSequencesGiveTheKeysOfAPc) {
  // The modifier parameter is one more than a sum of 1 Shift, 2 Alt, 4 Ctrl and 8 Meta. Escape [ 1
  // ; 7 D carries 6, Alt and Ctrl, and Alt wins: 155. With 6 it carries 5, Ctrl and Shift, and
  // Ctrl wins: 115. With 17 it carries 16, which is beyond Meta, so the whole sequence becomes one
  // UnknownKey.
  static const struct {
    const char* name;
    // A string object and not a pointer to a literal, because the ctrl+@ row holds a zero
    // character, at which a pointer's text would end.
    std::u32string typed;
    // The decoder swaps the case itself when told of Caps Lock: q gives Q and Q gives q, while
    // digits, signs and letters the code page has in one case only stay as they are.
    bool caps_lock;
    // Bytes above 127 are code-page characters, not UTF-8: e acute is the single byte 0x82. An
    // empty list means the input is swallowed without a trace, which differs from UnknownKey, the
    // one wrong key that a complete but unknown sequence gives.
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
      {"ctrl+@", std::u32string(1, U'\0'), false, {Scan(3)}},
      {"e acute", U"é", false, {"\x82"}},
      {"n tilde", U"ñ", false, {"\xA4"}},
      // Caps Lock swaps every letter the code page has in both cases.
      {"accented letters under Caps Lock",
       U"çäåéæöüñ",
       true,
       {"\x80", "\x8E", "\x8F", "\x90", "\x92", "\x99", "\x9A", "\xA5"}},
      {"shifted accented letters under Caps Lock",
       U"ÇÄÅÉÆÖÜÑ",
       true,
       {"\x87", "\x84", "\x86", "\x82", "\x91", "\x94", "\x81", "\xA4"}},
      {"letters the code page has in one case only, under Caps Lock",
       U"ßáâêÿσΣ",
       true,
       {"\xE1", "\xA0", "\x83", "\x88", "\x98", "\xE5", "\xE4"}},
      {"pound sign", U"£", false, {"\x9C"}},
      {"one half", U"½", false, {"\xAB"}},
      {"left", U"\x1b[D", false, {K(ArrowLeft)}},
      {"right", U"\x1b[C", false, {K(ArrowRight)}},
      {"up", U"\x1b[A", false, {K(ArrowUp)}},
      {"down", U"\x1b[B", false, {K(ArrowDown)}},
      {"home", U"\x1b[H", false, {K(HomeKey)}},
      {"end", U"\x1b[F", false, {K(EndKey)}},
      {"vt220 home", U"\x1b[1~", false, {K(HomeKey)}},
      {"vt220 end", U"\x1b[4~", false, {K(EndKey)}},
      {"rxvt home", U"\x1b[7~", false, {K(HomeKey)}},
      {"insert", U"\x1b[2~", false, {K(InsertKey)}},
      {"delete", U"\x1b[3~", false, {K(DeleteKey)}},
      {"page up", U"\x1b[5~", false, {K(PageUpKey)}},
      {"page down", U"\x1b[6~", false, {K(PageDownKey)}},
      {"F1 vt220", U"\x1b[11~", false, {Scan(';')}},
      {"F5", U"\x1b[15~", false, {Scan('?')}},
      {"F6", U"\x1b[17~", false, {Scan('@')}},
      {"F10", U"\x1b[21~", false, {Scan('D')}},
      {"F11", U"\x1b[23~", false, {Scan(133)}},
      {"F12", U"\x1b[24~", false, {Scan(134)}},
      {"application left", U"\x1bOD", false, {K(ArrowLeft)}},
      {"application home", U"\x1bOH", false, {K(HomeKey)}},
      {"application F1", U"\x1bOP", false, {Scan(';')}},
      {"application F4", U"\x1bOS", false, {Scan('>')}},
      {"keypad enter", U"\x1bOM", false, {"\r"}},
      {"keypad digit", U"\x1bOp", false, {"0"}},
      // The keypad in application mode (xterm, VTE, tmux) types what is on
      // its keys.
      {"application keypad digits 0 to 9",
       U"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       false,
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"application keypad signs",
       U"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOl\x1bOX",
       false,
       {".", "+", "-", "*", "/", ",", "="}},
      {"application keypad digit under Caps Lock", U"\x1bOs", true, {"3"}},
      // Num Lock off: 7 8 9 4 5 6 1 2 3 0 and ".".
      {"xterm keypad without Num Lock",
       U"\x1b[H\x1b[A\x1b[5~\x1b[D\x1b[E\x1b[C\x1b[F\x1b[B\x1b[6~\x1b[2~\x1b[3~",
       false,
       {K(HomeKey), K(ArrowUp), K(PageUpKey), K(ArrowLeft), Scan(76), K(ArrowRight), K(EndKey),
        K(ArrowDown), K(PageDownKey), K(InsertKey), K(DeleteKey)}},
      {"xterm keypad without Num Lock, application cursor keys",
       U"\x1bOH\x1bOA\x1bOD\x1bOE\x1bOC\x1bOF\x1bOB",
       false,
       {K(HomeKey), K(ArrowUp), K(ArrowLeft), Scan(76), K(ArrowRight), K(EndKey), K(ArrowDown)}},
      {"linux console and tmux keypad without Num Lock",
       U"\x1b[1~\x1b[A\x1b[5~\x1b[D\x1b[G\x1b[C\x1b[4~\x1b[B\x1b[6~\x1b[2~\x1b[3~",
       false,
       {K(HomeKey), K(ArrowUp), K(PageUpKey), K(ArrowLeft), Scan(76), K(ArrowRight), K(EndKey),
        K(ArrowDown), K(PageDownKey), K(InsertKey), K(DeleteKey)}},
      {"linux console F1", U"\x1b[[A", false, {Scan(';')}},
      {"linux console F5", U"\x1b[[E", false, {Scan('?')}},
      {"shift+left is left", U"\x1b[1;2D", false, {K(ArrowLeft)}},
      {"shift+home and shift+delete are the keys alone",
       U"\x1b[1;2H\x1b[3;2~",
       false,
       {K(HomeKey), K(DeleteKey)}},
      {"back tab", U"\x1b[Z", false, {Scan(15)}},
      // Modifiers as xterm, VTE and tmux send them: 2 Shift, 3 Alt, 5 Ctrl.
      {"ctrl+left, right, up, down",
       U"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B",
       false,
       {Scan(115), Scan(116), Scan(141), Scan(145)}},
      {"ctrl+home, end, page up, page down, insert, delete",
       U"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[2;5~\x1b[3;5~",
       false,
       {Scan(119), Scan(117), Scan(132), Scan(118), Scan(146), Scan(147)}},
      {"ctrl+keypad 5", U"\x1b[1;5E", false, {Scan(143)}},
      {"alt+up, left, right, down",
       U"\x1b[1;3A\x1b[1;3D\x1b[1;3C\x1b[1;3B",
       false,
       {Scan(152), Scan(155), Scan(157), Scan(160)}},
      {"alt+home, end, page up, page down, insert, delete",
       U"\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~\x1b[2;3~\x1b[3;3~",
       false,
       {Scan(151), Scan(159), Scan(153), Scan(161), Scan(162), Scan(163)}},
      {"alt wins over ctrl, ctrl over shift; meta is alt",
       U"\x1b[1;7D\x1b[1;8D\x1b[1;6D\x1b[1;9D\x1b[1;4D",
       false,
       {Scan(155), Scan(155), Scan(115), Scan(155), Scan(155)}},
      {"ctrl+left with the modifier alone, application mode", U"\x1bO5D", false, {Scan(115)}},
      {"shift+F1 to F4",
       U"\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S",
       false,
       {Scan(84), Scan(85), Scan(86), Scan(87)}},
      {"shift+F5 and F10", U"\x1b[15;2~\x1b[21;2~", false, {Scan(88), Scan(93)}},
      {"ctrl+F1, F4, F5, F10",
       U"\x1b[1;5P\x1b[1;5S\x1b[15;5~\x1b[21;5~",
       false,
       {Scan(94), Scan(97), Scan(98), Scan(103)}},
      {"alt+F1, F4, F5, F10",
       U"\x1b[1;3P\x1b[1;3S\x1b[15;3~\x1b[21;3~",
       false,
       {Scan(104), Scan(107), Scan(108), Scan(113)}},
      {"F11 and F12 with shift, ctrl, alt",
       U"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       false,
       {Scan(135), Scan(136), Scan(137), Scan(138), Scan(139), Scan(140)}},
      {"shift+F1 from older VTE and Konsole", U"\x1bO1;2P\x1bO2P", false, {Scan(84), Scan(84)}},
      {"linux console shift+F3 and shift+F10", U"\x1b[25~\x1b[34~", false, {Scan(86), Scan(93)}},
      // rxvt: "$" ends Shift's form of a "~" key, "^" Ctrl's, "@" Ctrl+Shift's.
      {"rxvt shift+F11, then a key", U"\x1b[23$x", false, {Scan(135), "x"}},
      {"rxvt shift+F12", U"\x1b[24$", false, {Scan(136)}},
      {"rxvt ctrl+F1, F5, F10, F11, F12",
       U"\x1b[11^\x1b[15^\x1b[21^\x1b[23^\x1b[24^",
       false,
       {Scan(94), Scan(98), Scan(103), Scan(137), Scan(138)}},
      {"rxvt ctrl+shift is ctrl: F3 (shift+F3's number) and F12",
       U"\x1b[25^\x1b[24@",
       false,
       {Scan(96), Scan(138)}},
      {"rxvt shift+home, end, insert, delete, page up, page down are the keys alone",
       U"\x1b[7$\x1b[8$\x1b[2$\x1b[3$\x1b[5$\x1b[6$",
       false,
       {K(HomeKey), K(EndKey), K(InsertKey), K(DeleteKey), K(PageUpKey), K(PageDownKey)}},
      {"rxvt ctrl+home, end, insert, delete, page up, page down",
       U"\x1b[7^\x1b[8^\x1b[2^\x1b[3^\x1b[5^\x1b[6^",
       false,
       {Scan(119), Scan(117), Scan(146), Scan(147), Scan(132), Scan(118)}},
      {"rxvt ctrl+shift+delete and page down", U"\x1b[3@\x1b[6@", false, {Scan(147), Scan(118)}},
      {"rxvt shift+arrows are the arrows",
       U"\x1b[a\x1b[b\x1b[c\x1b[d",
       false,
       {K(ArrowUp), K(ArrowDown), K(ArrowRight), K(ArrowLeft)}},
      {"rxvt ctrl+arrows",
       U"\x1bOa\x1bOb\x1bOc\x1bOd",
       false,
       {Scan(141), Scan(145), Scan(116), Scan(115)}},
      // Alt as an Escape before the key, by the PC's scan codes.
      {"alt with the letters at each row's ends",
       AltEach(U"qpalzm"),
       false,
       {Scan(16), Scan(25), Scan(30), Scan(38), Scan(44), Scan(50)}},
      {"alt+x", U"\x1bx", false, {Scan(45)}},
      {"alt+shift+x is alt+x, whatever Caps Lock", U"\x1bX", true, {Scan(45)}},
      {"alt with the top row",
       AltEach(U"190-="),
       false,
       {Scan(120), Scan(128), Scan(129), Scan(130), Scan(131)}},
      {"alt with shifted keys is alt with the key",
       AltEach(U"!+:?"),
       false,
       {Scan(120), Scan(131), Scan(39), Scan(53)}},
      {"alt with punctuation",
       AltEach(U"];'`\\,./"),
       false,
       {Scan(27), Scan(39), Scan(40), Scan(41), Scan(43), Scan(51), Scan(52), Scan(53)}},
      {"alt+tab, alt+enter, alt+backspace",
       AltEach(U"\t\r\x7f"),
       false,
       {Scan(165), Scan(28), Scan(14)}},
      {"alt+[ alone", U"\x1b[", false, {Scan(26)}},
      {"alt+O alone", U"\x1bO", false, {Scan(24)}},
      {"escape, then alt+x", U"\x1b\x1bx", false, {"\x1b", Scan(45)}},
      // Characters the register's code page lacks.
      {"euro sign", U"€", false, {K(UnknownKey)}},
      {"euro sign between letters", U"a€b中", false, {"a", K(UnknownKey), "b", K(UnknownKey)}},
      {"sequence then a key",
       U"\x1b[D"
       U"3",
       false,
       {K(ArrowLeft), "3"}},
      // Dropped whole: nothing of them arrives as keys.
      {"alt+keypad 5, which a PC does not deliver", U"\x1b[1;3E", false, {}},
      {"alt with a character no PC key types", U"\x1b\u00e9", false, {}},
      {"bracketed paste marks", U"\x1b[200~\x1b[201~", false, {}},
      {"SGR mouse report", U"\x1b[<0;10;5M", false, {}},
      {"SGR mouse release", U"\x1b[<0;10;5m", false, {}},
      // Complete but unknown: one wrong key each.
      {"modifier beyond meta", U"\x1b[1;17D", false, {K(UnknownKey)}},
      {"three parameters", U"\x1b[1;5;3D", false, {K(UnknownKey)}},
      {"modifier on a keypad digit", U"\x1bO5p", false, {K(UnknownKey)}},
      {"linux console shift+F3 with a modifier", U"\x1b[25;5~", false, {K(UnknownKey)}},
      {"key with its code as the parameter", U"\x1b[97;5u", false, {K(UnknownKey)}},
      {"unknown tilde key", U"\x1b[99~", false, {K(UnknownKey)}},
      {"unknown tilde key, then a key", U"\x1b[99~Q", false, {K(UnknownKey), "Q"}},
      {"private marker", U"\x1b[?1;2c", false, {K(UnknownKey)}},
      {"unknown application key", U"\x1bOz", false, {K(UnknownKey)}},
      {"unknown linux console function key", U"\x1b[[Z", false, {K(UnknownKey)}},
      {"rxvt endings on unknown numbers",
       U"\x1b[99$\x1b[99^",
       false,
       {K(UnknownKey), K(UnknownKey)}},
      {"rxvt ending with a modifier parameter", U"\x1b[23;5^", false, {K(UnknownKey)}},
      {"any final byte",
       U"\x1b[5`\x1b[1|\x1b[@",
       false,
       {K(UnknownKey), K(UnknownKey), K(UnknownKey)}},
      // After a private marker "$" is an intermediate byte, as in a report of
      // a mode: the sequence goes on to its final.
      {"intermediate bytes, then a key", U"\x1b[?1;2$yQ", false, {K(UnknownKey), "Q"}},
  };
  for (const auto& c : kCases) {
    // The rows share one EXPECT below, so only this name tells which of them failed.
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    // Has to come before the characters, as a change of Caps Lock does not reach keys already
    // decoded.
    decoder.SetCapsLock(c.caps_lock);
    // Comparing whole lists also catches surplus keys, such as the tail of a sequence leaking out
    // as typed text.
    EXPECT_EQ(Decode(decoder, c.typed), c.keys);
  }
}

TEST(KeyDecoderTest, WithTheMetaBitCharactersAbove127AreAltWithTheCharacterBelow) {
  // The character less 128 is the key pressed with Alt: 0xF8 less 0x80 is 0x78, x, so scan code
  // 45. U+009B, elsewhere a one-character form of Escape [, has to be Alt+Escape here, and the x
  // after it a plain letter.
  KeyDecoder decoder;
  decoder.SetMetaBit(true);
  // Alt with x, i, 1, [ and Escape; below 128 nothing changes.
  EXPECT_EQ(Decode(decoder, U"\u00f8\u00e9\u00b1\u00db\u009bx"),
            (std::vector<Key>{Scan(45), Scan(23), Scan(120), Scan(26), Scan(1), "x"}));
  // The same decoder goes on, to show that the switch works both ways: e acute is a letter of the
  // code page again, and U+00F8, which the code page lacks, is one UnknownKey.
  decoder.SetMetaBit(false);
  EXPECT_EQ(Decode(decoder, U"\u00e9\u00f8"), (std::vector<Key>{"\x82", K(UnknownKey)}));
}

// Whatever came after the Escape is typed text once it cannot be a key
// sequence: when a character ends it that no sequence holds, when it grows
// past any sequence's length, or when the escape delay passes.
TEST(KeyDecoderTest, SequenceThatIsNoKeyIsDeliveredAsTheKeysTyped) {
  // A parameter may not follow an intermediate byte. In Escape [ 1 ! 2 A the 2 therefore breaks
  // the sequence, everything held comes out as typed, and the A after it is a plain letter, not
  // the end of an arrow key.
  static const struct {
    const char* name;
    std::u32string typed;
    // The character that breaks a sequence is decoded in its own right after the held ones: Enter
    // and Tab come out as themselves, the euro sign as UnknownKey, and an Escape starts a new
    // sequence instead of being typed.
    std::vector<Key> keys;
  } kCases[] = {
      {"digits and Enter after Escape [", U"\x1b[0.08\r", {"\x1b", "[", "0", ".", "0", "8", "\r"}},
      {"blanks and semicolons after Escape [",
       U"\x1b[1; 2\t",
       {"\x1b", "[", "1", ";", " ", "2", "\t"}},
      {"digit after Escape O, then the delay", U"\x1bO1", {"\x1b", "O", "1"}},
      {"parameters, then the delay", U"\x1b[1;", {"\x1b", "[", "1", ";"}},
      {"Escape inside a sequence begins the next",
       U"\x1b[1\x1b[D",
       {"\x1b", "[", "1", K(ArrowLeft)}},
      {"linux console function key broken off", U"\x1b[[1", {"\x1b", "[", "[", "1"}},
      {"parameter after an intermediate byte", U"\x1b[1!2A", {"\x1b", "[", "1", "!", "2", "A"}},
      {"euro sign after Escape [", U"\x1b[1€", {"\x1b", "[", "1", K(UnknownKey)}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.typed), c.keys);
  }
  KeyDecoder decoder;
  // Digits are valid parameters, so no single one of them breaks the sequence; only its length
  // can, before the delay does.
  const std::u32string digits(40, U'7');
  std::vector<Key> expected = {"\x1b", "["};
  // Expects 42 keys, Escape, [ and forty sevens: the digits held before the limit and those after
  // it must come out with none lost or doubled at the join.
  expected.insert(expected.end(), digits.size(), "7");
  EXPECT_EQ(Decode(decoder, U"\x1b[" + digits), expected) << "a long run of digits";
}

// Gives no string whatever capability is asked for.
std::string NoTerminfo(const char*) { return std::string(); }
// An entry that names its Ctrl+Delete Escape [ M, and one that names another.
std::string OwnCtrlDeleteTerminfo(const char* capability) {
  // The string_view makes this a comparison of the text; two char pointers would be compared by
  // address.
  return std::string_view(capability) == "kDC5" ? "\x1b[M" : "";
}
std::string OtherCtrlDeleteTerminfo(const char* capability) {
  // The sequence xterm sends, which has its own number and modifier, so the entry says nothing
  // about Escape [ M.
  return std::string_view(capability) == "kDC5" ? "\x1b[3;5~" : "";
}

// The register asks for no mouse reports, so Escape [ M is a key, never an
// X10 mouse report's start whose bytes are then lost or replayed.
TEST(KeyDecoderTest, EscapeBracketMIsCtrlDeleteWhereTheTerminfoEntrySaysSoElseOneWrongKey) {
  static const struct {
    const char* name;
    // Stands in for the terminfo database, so these rows need no installed entry and no change to
    // TERM.
    TerminfoLookup terminfo;
    std::vector<Key> keys;
  } kCases[] = {
      {"its own kDC5", OwnCtrlDeleteTerminfo, {Scan(147), " ", "!", "x"}},
      {"another kDC5", OtherCtrlDeleteTerminfo, {K(UnknownKey), " ", "!", "x"}},
      {"an entry without kDC5", NoTerminfo, {K(UnknownKey), " ", "!", "x"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(c.terminfo);
    // An X10 report has three bytes after the M, and exactly three characters follow here. A
    // decoder that took this for a report would swallow the blank, the ! and the x.
    EXPECT_EQ(Decode(decoder, U"\x1b[M !x"), c.keys);
  }
  KeyDecoder own(OwnCtrlDeleteTerminfo);
  // The numbered form with modifier 5 is Ctrl+Delete under this entry too. The entry's own Escape
  // [ M counts only as it stands: with a parameter 1 before the M it is one unknown key.
  EXPECT_EQ(Decode(own, U"\x1b[3;5~\x1b[1M"), (std::vector<Key>{Scan(147), K(UnknownKey)}))
      << "only the entry's own sequence is Ctrl+Delete";
}

// The terminal of Debian's terminfo entry `term` while it lives, as the
// register looks it up.
class TerminalOfType {
 public:
  // The entry must be installed and able to move the cursor, since SetUpTerminal throws otherwise.
  explicit TerminalOfType(const char* term) {
    // Copied into a string before TERM is changed, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* before = std::getenv("TERM")) term_before_ = before;
    ::setenv("TERM", term, 1);
    // Reads its terminal name from TERM, so it has to follow the setenv. The strings it returns
    // are dropped: what counts here is that the entry becomes the current one for later terminfo
    // lookups.
    SetUpTerminal(STDERR_FILENO);
  }
  ~TerminalOfType() {
    // Frees the entry, so that no later test decodes by this terminal's keys.
    ForgetTerminal();
    if (term_before_) {
      ::setenv("TERM", term_before_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }

 private:
  // Empty when TERM was not set at all; the destructor then removes the variable instead of
  // leaving it set to nothing.
  std::optional<std::string> term_before_;
};

// st sends its editing keys as the terminal's own editing functions while
// its keypad is not in transmit mode, as the register leaves it; its entry
// names no Ctrl+Delete (kDC5). Elsewhere those sequences stay what they were.
TEST(KeyDecoderTest, EditingKeysOfStByItsOwnTerminfoEntry) {
  static const struct {
    const char* name;
    const char* term;
    // An entry's sequence replaces only the bare form: under st Escape [ P is Delete, yet Escape [
    // 1 ; 2 P is still Shift+F1, 84.
    std::u32string typed;
    // The same characters can have two answers: Escape [ P is Delete for st-256color and F1 for
    // vt100, and Escape [ 4 h is Insert for the first and unknown for the second.
    std::vector<Key> keys;
  } kCases[] = {
      {"delete and insert", "st-256color", U"\x1b[P\x1b[4h", {K(DeleteKey), K(InsertKey)}},
      {"ctrl+delete and ctrl+insert", "st-256color", U"\x1b[M\x1b[L", {Scan(147), Scan(146)}},
      {"ctrl+delete, then keys", "st-256color", U"\x1b[M !x", {Scan(147), " ", "!", "x"}},
      {"shift+insert, shift+end, ctrl+end",
       "st-256color",
       U"\x1b[4l\x1b[K\x1b[J",
       {K(InsertKey), K(EndKey), Scan(117)}},
      {"keypad in transmit mode",
       "st-256color",
       U"\x1b[3~\x1b[2~\x1b[3;5~",
       {K(DeleteKey), K(InsertKey), Scan(147)}},
      {"keypad without Num Lock",
       "st-256color",
       U"\x1b[D\x1b[E\x1b[1~",
       {K(ArrowLeft), Scan(76), K(HomeKey)}},
      {"F1 with a modifier", "st-256color", U"\x1b[1;2P\x1b[1;5P", {Scan(84), Scan(94)}},
      {"xterm's delete and F1", "xterm-256color", U"\x1b[3~\x1bOP", {K(DeleteKey), Scan(';')}},
      {"vt100, which has no such functions", "vt100", U"\x1b[P\x1b[4h", {Scan(';'), K(UnknownKey)}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.term << ": " << c.name);
    // Declared before the decoder, which is given no lookup of its own and so relies on the
    // current terminal. Being destroyed in reverse order, the decoder is also gone before the
    // entry is freed.
    TerminalOfType terminal(c.term);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.typed), c.keys);
  }
}

// A begun sequence is held for the long wait of a slow link, an Escape alone
// only for the short one, after which it is the Escape key.
TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsStillOneKeyWithinTheDelay) {
  static const struct {
    const char* name;
    std::u32string first;
    std::u32string rest;
    Key key;
    // False only for the lone Escape, which may still turn out to be the Escape key. One more
    // character, even just [ or O, makes it a begun sequence.
    bool sequence_begun;
  } kCases[] = {
      {"after the parameters", U"\x1b[1;", U"2C", K(ArrowRight), true},
      {"after Escape [", U"\x1b[", U"D", K(ArrowLeft), true},
      {"after Escape O", U"\x1bO", U"p", "0", true},
      {"after Escape [ [", U"\x1b[[", U"A", Scan(';'), true},
      {"after Escape", U"\x1b", U"[A", K(ArrowUp), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    // Fed directly and not through Decode, whose GiveUp would end the wait and turn the first half
    // into typed keys.
    for (char32_t ch : c.first) decoder.FeedCharacter(ch);
    EXPECT_TRUE(decoder.Holding());
    EXPECT_EQ(decoder.HoldingSequence(), c.sequence_begun);
    // Nothing may come out early: a key handed over now could not be taken back when the rest
    // arrives.
    EXPECT_FALSE(decoder.HasKey());
    // The GiveUp inside Decode finds the sequence complete, so it adds nothing and exactly one key
    // is left.
    EXPECT_EQ(Decode(decoder, c.rest), (std::vector<Key>{c.key}));
    EXPECT_FALSE(decoder.Holding());
  }
}

TEST(KeyDecoderTest, CapsLockAppliesToKeysDecodedAfterItChanges) {
  KeyDecoder decoder;
  // Becomes a key as soon as it is fed, so it stays a small a although it is taken out only after
  // Caps Lock has changed.
  decoder.FeedCharacter(U'a');
  decoder.SetCapsLock(true);
  decoder.FeedCharacter(U'a');
  EXPECT_EQ(decoder.TakeKey(), "a");
  EXPECT_EQ(decoder.TakeKey(), "A");
  // Taking from an empty queue gives an empty key and does not wait or fail, so callers ask HasKey
  // first to tell the two apart.
  EXPECT_EQ(decoder.TakeKey(), "");
}

TEST(KeyDecoderTest, ClearDropsKeysAndAHalfReadSequence) {
  KeyDecoder decoder;
  // A finished key waiting in the queue, then two characters of an unfinished sequence: the two
  // places where Clear has something to drop.
  decoder.FeedCharacter(U'1');
  decoder.FeedCharacter(U'\x1b');
  decoder.FeedCharacter(U'[');
  decoder.Clear();
  // The letter D tells both failures apart: a surviving Escape [ would turn it into the left
  // arrow, and a surviving queue would put a 1 before it.
  EXPECT_EQ(Decode(decoder, U"D"), (std::vector<Key>{"D"}));
}

}  // namespace
}  // namespace tillbok
