/*
 * Turns terminal input into PC key values with a small state machine. FeedCharacter moves state_
 * on by one character, passing plain characters to Ground and completed CSI sequences to
 * FinishCsi, while FeedKeyCode maps keys that curses has already recognised. Both queue results
 * through Deliver, and TakeKey hands them out oldest first. The state outlives a call, so a
 * sequence may arrive in pieces; EndOfInput belongs after the last waiting character, because it
 * settles that a lone Escape was the Escape key.
 */
#include "console/terminal_keys.h"

#include <curses.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/cp437.h"

namespace tillbok {

namespace {

constexpr char32_t kEscape = 0x1B;
constexpr char32_t kDelete = 0x7F;
// What a PC delivers for Shift+Tab and for Ctrl+@.
constexpr std::string_view kBackTabKey{"\0\x0F", 2};
// The length is explicit because the literal starts with a NUL, where a view built from the bare
// literal would end, leaving it empty.
constexpr std::string_view kCtrlAtKey{"\0\x03", 2};

// F1 to F12 are absent because FeedKeyCode works them out by range.
constexpr struct {
  int code;
  std::string_view key;
} kCursesKeys[] = {
    {KEY_LEFT, ArrowLeft},   {KEY_RIGHT, ArrowRight},   {KEY_UP, kArrowUp},
    {KEY_DOWN, kArrowDown},  {KEY_HOME, kHomeKey},      {KEY_END, kEndKey},
    {KEY_PPAGE, kPageUpKey}, {KEY_NPAGE, kPageDownKey}, {KEY_IC, kInsertKey},
    {KEY_DC, kDeleteKey},    {KEY_SLEFT, ArrowLeft},    {KEY_SRIGHT, ArrowRight},
    {KEY_SHOME, kHomeKey},   {KEY_SEND, kEndKey},       {KEY_SIC, kInsertKey},
    {KEY_SDC, kDeleteKey},   {KEY_A1, kHomeKey},        {KEY_A3, kPageUpKey},
    {KEY_C1, kEndKey},       {KEY_C3, kPageDownKey},    {KEY_BTAB, kBackTabKey},
    {KEY_ENTER, "\r"},       {KEY_BACKSPACE, "\b"},
};

// The final byte of a cursor-key sequence (CSI or SS3) and its key.
constexpr struct {
  char final_byte;
  std::string_view key;
} kCursorFinals[] = {
    {'A', kArrowUp},  {'B', kArrowDown}, {'C', ArrowRight},
    {'D', ArrowLeft}, {'H', kHomeKey},   {'F', kEndKey},
};

// "CSI n ~" keys of the VT220 and xterm (7 and 8 are rxvt's Home and End).
constexpr struct {
  // 16 and 22 are gaps (F5 is 15, F6 is 17), so the function key is listed rather than computed.
  int number;
  int function_key;  // 0 for the editing keys
  std::string_view key;
} kTildeKeys[] = {
    {1, 0, kHomeKey},   {2, 0, kInsertKey},   {3, 0, kDeleteKey}, {4, 0, kEndKey},
    {5, 0, kPageUpKey}, {6, 0, kPageDownKey}, {7, 0, kHomeKey},   {8, 0, kEndKey},
    {11, 1, {}},        {12, 2, {}},          {13, 3, {}},        {14, 4, {}},
    {15, 5, {}},        {17, 6, {}},          {18, 7, {}},        {19, 8, {}},
    {20, 9, {}},        {21, 10, {}},         {23, 11, {}},       {24, 12, {}},
};

// The application keypad's keys (SS3 then a letter) as the characters they
// stand for.
constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmno";
// Paired with kKeypadFinals by position, so length and order must match: 'p' at 0 gives '0', 'j'
// at 10 gives '*'.
constexpr std::string_view kKeypadCharacters = "0123456789*+,-./";

std::optional<Key> CursorKey(char final_byte) {
  for (const auto& entry : kCursorFinals) {
    if (entry.final_byte == final_byte) return Key(entry.key);
  }
  return std::nullopt;
}

// "1;2" (Shift) is the plain key, as on a PC; other modifiers have keys of
// their own there, which the register does not use.
bool PlainOrShifted(std::string_view modifier) { return modifier.empty() || modifier == "2"; }

}  // namespace

// Caps Lock is applied on entry to the queue, so switching it later leaves waiting keys as they
// were.
void KeyDecoder::Deliver(Key key) { keys_.push_back(ApplyCapsLock(std::move(key), caps_lock_)); }

void KeyDecoder::FeedCharacter(char32_t character) {
  switch (state_) {
    case State::kGround:
      Ground(character);
      return;
    case State::kEscape:
      if (character == '[') {
        state_ = State::kCsi;
        parameters_.clear();
      } else if (character == 'O') {
        state_ = State::kSs3;
      } else if (character == kEscape) {
        // The first Escape is a key, and the state stays put because the second may open a
        // sequence: ESC ESC [ D gives Escape, then Left.
        Deliver(Key(1, static_cast<char>(kEscapeCode)));
      } else {
        // Alt with a key: the PC gives it a scan code of its own, unused here.
        state_ = State::kGround;
      }
      return;
    case State::kCsi:
      // These two tests come before the final-byte range, which also contains '[' and 'M'. They
      // need empty parameters, so ESC [ < 0 ; 10 ; 5 M still ends as an ordinary sequence.
      if (parameters_.empty() && character == '[') {
        state_ = State::kLinuxFunction;
      } else if (parameters_.empty() && character == 'M') {
        state_ = State::kMouse;  // X10 mouse report: three bytes follow
        mouse_bytes_left_ = 3;
      } else if (character >= 0x20 && character <= 0x3F) {
        parameters_.push_back(static_cast<char>(character));
      } else if (character >= 0x40 && character <= 0x7E) {
        state_ = State::kGround;
        FinishCsi(static_cast<char>(character));
      } else {
        // Not a sequence after all: drop what was read, keep the character.
        state_ = State::kGround;
        // Ground may start a new sequence with it: in ESC [ 1 ESC [ D the second Escape abandons
        // the first sequence and Left is delivered.
        Ground(character);
      }
      return;
    case State::kLinuxFunction:
      state_ = State::kGround;
      if (character >= 'A' && character <= 'E') {
        Deliver(FunctionKey(static_cast<int>(character - 'A') + 1));
      }
      return;
    case State::kSs3: {
      state_ = State::kGround;
      // Checked before narrowing to char, which could turn U+0141 into 0x41, the 'A' of cursor up.
      if (character > 0x7E) return;
      const char final_byte = static_cast<char>(character);
      if (std::optional<Key> key = CursorKey(final_byte)) {
        Deliver(*key);
      } else if (final_byte >= 'P' && final_byte <= 'S') {
        Deliver(FunctionKey(final_byte - 'P' + 1));
      } else if (final_byte == 'M') {
        Deliver(Key(1, kEnterCode));
      } else if (auto at = kKeypadFinals.find(final_byte); at != std::string_view::npos) {
        Deliver(Key(1, kKeypadCharacters[at]));
      }
      return;
    }
    case State::kMouse:
      // The bytes are counted without being looked at, so one equal to Escape cannot open a
      // sequence.
      if (--mouse_bytes_left_ == 0) state_ = State::kGround;
      return;
  }
}

void KeyDecoder::Ground(char32_t character) {
  if (character == kEscape) {
    state_ = State::kEscape;
  } else if (character == '\r' || character == '\n') {
    Deliver(Key(1, kEnterCode));
  } else if (character == kDelete || character == '\b') {
    Deliver(Key(1, kBackspaceCode));
  } else if (character == 0) {
    Deliver(Key(kCtrlAtKey));
  } else if (character < 0x80) {
    Deliver(Key(1, static_cast<char>(character)));
  } else if (std::optional<std::uint8_t> code = UnicodeToCp437(character)) {
    Deliver(Key(1, static_cast<char>(*code)));
  } else {
    // No key is queued; the caller learns of it through TakeRefused.
    ++refused_;
  }
}

// Splits at the first semicolon: "1;2" gives number "1" and modifier "2", and "5" gives number "5"
// with no modifier. Whatever matches no branch queues nothing, which is how unknown sequences are
// dropped.
void KeyDecoder::FinishCsi(char final_byte) {
  const std::string_view parameters = parameters_;
  const std::size_t semicolon = parameters.find(';');
  const std::string_view number = parameters.substr(0, semicolon);
  const std::string_view modifier =
      semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
  if (!PlainOrShifted(modifier)) return;
  if (std::optional<Key> key = CursorKey(final_byte); key && (number.empty() || number == "1")) {
    Deliver(*key);
  } else if (final_byte == 'Z' && parameters.empty()) {
    Deliver(Key(kBackTabKey));
  } else if (final_byte == '~' && !number.empty() &&
             number.find_first_not_of("0123456789") == std::string_view::npos) {
    // Copied to a string because atoi needs a terminating NUL, which a view does not promise.
    const int value = std::atoi(std::string(number).c_str());
    for (const auto& entry : kTildeKeys) {
      if (entry.number != value) continue;
      Deliver(entry.function_key != 0 ? FunctionKey(entry.function_key) : Key(entry.key));
      return;
    }
  }
}

void KeyDecoder::FeedKeyCode(int code) {
  // A key code after a lone Escape: an Alt combination, dropped with it.
  if (state_ == State::kEscape) {
    state_ = State::kGround;
    return;
  }
  // A key code also abandons a half-read sequence, so characters that follow are read afresh.
  state_ = State::kGround;
  if (code >= KEY_F(1) && code <= KEY_F(12)) {
    Deliver(FunctionKey(code - KEY_F0));
    return;
  }
  for (const auto& entry : kCursesKeys) {
    if (entry.code == code) {
      Deliver(Key(entry.key));
      return;
    }
  }
}

void KeyDecoder::EndOfInput() {
  // Other states are kept, so a sequence cut off after ESC [ continues with the next read.
  if (state_ == State::kEscape) {
    state_ = State::kGround;
    Deliver(Key(1, static_cast<char>(kEscapeCode)));
  }
}

Key KeyDecoder::TakeKey() {
  if (keys_.empty()) return Key();
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  // parameters_ and mouse_bytes_left_ can stay, as both are set again on entering their states.
  // The refused count and Caps Lock also survive.
  keys_.clear();
  state_ = State::kGround;
}

int KeyDecoder::TakeRefused() {
  const int refused = refused_;
  refused_ = 0;
  return refused;
}

}  // namespace tillbok
