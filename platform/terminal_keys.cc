#include "platform/terminal_keys.h"

#include <term.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace tillbok {

namespace {

constexpr char32_t kEscape = 0x1B;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kMetaBit = 0x80;
// The most characters a sequence may hold: the longest key sequence or mouse
// report is well under half of it.
constexpr std::size_t kLongestSequence = 32;

// The final byte of a key's CSI or SS3 sequence. "E" is the keypad's 5 with
// Num Lock off (xterm, VTE); "P" to "S" are F1 to F4.
constexpr struct {
  char final_byte;
  PcKey key;
} kLetterKeys[] = {
    {'A', PcKey::kUp},   {'B', PcKey::kDown}, {'C', PcKey::kRight},  {'D', PcKey::kLeft},
    {'H', PcKey::kHome}, {'F', PcKey::kEnd},  {'E', PcKey::kCentre}, {'P', PcKey::kF1},
    {'Q', PcKey::kF2},   {'R', PcKey::kF3},   {'S', PcKey::kF4},
};

// "CSI n ~" keys of the VT220 and xterm. 7 and 8 are rxvt's Home and End;
// 25 to 34 are Shift with F3 to F10 on the Linux console and rxvt, which send
// Shift with F1 and F2 as F11 and F12.
constexpr struct {
  int number;
  PcKey key;
  Held held;
} kTildeKeys[] = {
    {1, PcKey::kHome, Held::kNone},   {2, PcKey::kInsert, Held::kNone},
    {3, PcKey::kDelete, Held::kNone}, {4, PcKey::kEnd, Held::kNone},
    {5, PcKey::kPageUp, Held::kNone}, {6, PcKey::kPageDown, Held::kNone},
    {7, PcKey::kHome, Held::kNone},   {8, PcKey::kEnd, Held::kNone},
    {11, PcKey::kF1, Held::kNone},    {12, PcKey::kF2, Held::kNone},
    {13, PcKey::kF3, Held::kNone},    {14, PcKey::kF4, Held::kNone},
    {15, PcKey::kF5, Held::kNone},    {17, PcKey::kF6, Held::kNone},
    {18, PcKey::kF7, Held::kNone},    {19, PcKey::kF8, Held::kNone},
    {20, PcKey::kF9, Held::kNone},    {21, PcKey::kF10, Held::kNone},
    {23, PcKey::kF11, Held::kNone},   {24, PcKey::kF12, Held::kNone},
    {25, PcKey::kF3, Held::kShift},   {26, PcKey::kF4, Held::kShift},
    {28, PcKey::kF5, Held::kShift},   {29, PcKey::kF6, Held::kShift},
    {31, PcKey::kF7, Held::kShift},   {32, PcKey::kF8, Held::kShift},
    {33, PcKey::kF9, Held::kShift},   {34, PcKey::kF10, Held::kShift},
};

// rxvt's endings in place of "~" for the same keys with a modifier: "@" is
// Ctrl with Shift, which the PC reads as Ctrl.
constexpr struct {
  char final_byte;
  Held held;
} kTildeEndings[] = {
    {'~', Held::kNone},
    {'$', Held::kShift},
    {'^', Held::kCtrl},
    {'@', Held::kCtrl},
};

// rxvt's arrows with a modifier: Shift as CSI and the small letter of the
// arrow's final, Ctrl as SS3 and the small letter.
constexpr std::string_view kRxvtArrowFinals = "abcd";
constexpr char kCapitalOffset = 'a' - 'A';

// The editing keys of st, which sends the terminal's own editing functions
// for them while its keypad is not in transmit mode, as the register leaves
// it (in that mode st's keypad sends for its up arrow the Escape O x that
// xterm's sends for its 8). Asked before the keys known by their shape, as
// Delete's Escape [ P is F1's with no modifier, which no terminal sends.
constexpr struct {
  const char* capability;
  PcKey key;
  Held held;
} kTerminfoEditingKeys[] = {
    {"dch1", PcKey::kDelete, Held::kNone},  {"dl1", PcKey::kDelete, Held::kCtrl},
    {"smir", PcKey::kInsert, Held::kNone},  {"il1", PcKey::kInsert, Held::kCtrl},
    {"rmir", PcKey::kInsert, Held::kShift}, {"el", PcKey::kEnd, Held::kShift},
    {"ed", PcKey::kEnd, Held::kCtrl},
};

// Ctrl with the editing keys, by the terminfo names of a terminal's own
// sequences for them, for sequences not known otherwise.
constexpr struct {
  const char* capability;
  PcKey key;
} kTerminfoCtrlKeys[] = {
    {"kDC5", PcKey::kDelete}, {"kIC5", PcKey::kInsert},  {"kHOM5", PcKey::kHome},
    {"kEND5", PcKey::kEnd},   {"kPRV5", PcKey::kPageUp}, {"kNXT5", PcKey::kPageDown},
};

// The keypad's keys in application keypad mode (SS3 and a letter) as what
// is printed on them. In that mode the Linux console sends "+", "-", "*" and
// "/" as xterm sends ",", F4, F3 and F2; the register never asks for it.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyXM";
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789=\r";

// The numbers of a key sequence's parameters ("", "5", "1;5"), an empty field
// counting as 1. Nothing when there are more than two or one is not a number:
// private markers such as "<" begin mouse reports, not keys.
struct Parameters {
  int count = 0;
  int values[2] = {1, 1};
};

std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters parsed;
  while (!text.empty()) {
    if (parsed.count == 2) return std::nullopt;
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view field = text.substr(0, end);
    int& value = parsed.values[parsed.count++];
    if (!field.empty()) {
      const auto [last, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error != std::errc{} || last != field.data() + field.size()) return std::nullopt;
    }
    text.remove_prefix(end == text.size() ? end : end + 1);
  }
  return parsed;
}

// The modifier of an xterm parameter: 1 plus 1 for Shift, 2 for Alt, 4 for
// Ctrl and 8 for Meta, which a PC keyboard has only as Alt.
std::optional<Held> HeldFor(int modifier) {
  if (modifier < 1 || modifier > 16) return std::nullopt;
  const int bits = modifier - 1;
  if ((bits & 0b1010) != 0) return Held::kAlt;
  if ((bits & 0b0100) != 0) return Held::kCtrl;
  if ((bits & 0b0001) != 0) return Held::kShift;
  return Held::kNone;
}

// The key of the "CSI n ~" sequence of `number`, or of rxvt's form of it
// with another ending, with xterm's `modifier` parameter (1 for none).
std::optional<Key> TildeKey(int number, Held ending_held, int modifier) {
  for (const auto& tilde : kTildeKeys) {
    if (tilde.number != number) continue;
    if (tilde.held != Held::kNone || ending_held != Held::kNone) {
      if (modifier != 1) return std::nullopt;
      // Held is in the order the PC reads modifiers: the later one counts.
      return PcKeyValue(tilde.key, std::max(tilde.held, ending_held));
    }
    const std::optional<Held> held = HeldFor(modifier);
    if (!held) return std::nullopt;
    return PcKeyValue(tilde.key, *held);
  }
  return std::nullopt;
}

// The key of a complete CSI or SS3 sequence: empty for one that is known but
// gives no PC key, nothing for one the decoder does not know.
std::optional<Key> SequenceKey(bool csi, std::string_view parameter_text,
                               std::string_view intermediates, char final_byte) {
  if (!intermediates.empty()) return std::nullopt;
  const std::optional<Parameters> parameters = ParseParameters(parameter_text);
  if (!parameters) {
    // An SGR mouse report, which the register never asks for but a terminal
    // left in that mode sends.
    const bool mouse = csi && parameter_text.starts_with('<') && (final_byte | 0x20) == 'm';
    return mouse ? std::optional<Key>(Key()) : std::nullopt;
  }
  const auto [first, second] = parameters->values;
  const bool rxvt_arrow = kRxvtArrowFinals.find(final_byte) != std::string_view::npos;
  for (const auto& letter : kLetterKeys) {
    if (rxvt_arrow && letter.final_byte + kCapitalOffset == final_byte) {
      if (parameters->count != 0) return std::nullopt;
      return PcKeyValue(letter.key, csi ? Held::kShift : Held::kCtrl);
    }
    if (letter.final_byte != final_byte) continue;
    // "1;5", or from older terminals the modifier alone.
    const int modifier = parameters->count < 2 ? first : first == 1 ? second : 0;
    const std::optional<Held> held = HeldFor(modifier);
    if (!held) return std::nullopt;
    return PcKeyValue(letter.key, *held);
  }
  if (!csi) {
    const std::size_t at = kKeypadFinals.find(final_byte);
    if (parameters->count != 0 || at == std::string_view::npos) return std::nullopt;
    return Key(1, kKeypadCharacters[at]);
  }
  for (const auto& ending : kTildeEndings) {
    if (ending.final_byte != final_byte || parameters->count == 0) continue;
    if (std::optional<Key> key = TildeKey(first, ending.held, second)) return key;
    // The marks around a paste, from a terminal left in that mode.
    const bool paste_mark =
        final_byte == '~' && parameters->count == 1 && (first == 200 || first == 201);
    return paste_mark ? std::optional<Key>(Key()) : std::nullopt;
  }
  if (parameters->count != 0) return std::nullopt;
  if (final_byte == 'Z') return Key(BackTabKey);
  // The Linux console's keypad 5 with Num Lock off.
  if (final_byte == 'G') return PcKeyValue(PcKey::kCentre, Held::kNone);
  return std::nullopt;
}

// The editing key whose function the terminal's terminfo entry gives a
// sequence, if any.
std::optional<Key> TerminfoEditingKey(TerminfoLookup terminfo, std::string_view sequence) {
  for (const auto& editing : kTerminfoEditingKeys) {
    if (terminfo(editing.capability) == sequence) return PcKeyValue(editing.key, editing.held);
  }
  return std::nullopt;
}

// The key the terminal's terminfo entry gives a sequence, if any.
std::optional<Key> TerminfoKey(TerminfoLookup terminfo, std::string_view sequence) {
  for (const auto& ctrl : kTerminfoCtrlKeys) {
    if (terminfo(ctrl.capability) == sequence) return PcKeyValue(ctrl.key, Held::kCtrl);
  }
  return std::nullopt;
}

// rxvt's "$" after a key's number ends its Shift form; after anything else
// it is an intermediate byte.
bool EndsRxvtShiftForm(std::u32string_view parameters) {
  return !parameters.empty() && std::all_of(parameters.begin(), parameters.end(), [](char32_t c) {
    return (c >= '0' && c <= '9') || c == ';';
  });
}

}  // namespace

std::string TerminfoString(const char* capability) {
  const char* value = tigetstr(capability);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  return value;
}

void KeyDecoder::Deliver(Key key) {
  if (!key.empty()) keys_.push_back(ApplyCapsLock(std::move(key), caps_lock_));
}

void KeyDecoder::FeedCharacter(char32_t character) {
  switch (state_) {
    case State::kGround:
      Ground(character);
      return;
    case State::kEscape:
      Escaped(character);
      return;
    case State::kCsi:
    case State::kSs3:
      Sequence(character);
      return;
    case State::kLinuxFunction:
      if (character >= 'A' && character <= 'E') {
        Deliver(FunctionKey(static_cast<int>(character - 'A') + 1));
      } else if (character >= 0x40 && character <= 0x7E) {
        Deliver(Key(UnknownKey));
      } else {
        Replay();
        FeedCharacter(character);
        return;
      }
      state_ = State::kGround;
      held_.clear();
      return;
  }
}

void KeyDecoder::Ground(char32_t character) {
  if (character == kEscape) {
    state_ = State::kEscape;
    held_.assign(1, character);
  } else if (character == '\r' || character == '\n') {
    Deliver(Key(EnterKey));
  } else if (character == kDelete || character == '\b') {
    Deliver(Key(BackspaceKey));
  } else if (character == 0) {
    Deliver(Key(CtrlAtKey));
  } else if (character < kMetaBit) {
    Deliver(Key(1, static_cast<char>(character)));
  } else if (meta_bit_ && character < 2 * kMetaBit) {
    Deliver(AltKeyValue(character - kMetaBit));
  } else if (std::optional<std::uint8_t> code = UnicodeToCp437(character)) {
    Deliver(Key(1, static_cast<char>(*code)));
  } else {
    Deliver(Key(UnknownKey));
  }
}

void KeyDecoder::Escaped(char32_t character) {
  if (character == '[' || character == 'O') {
    state_ = character == '[' ? State::kCsi : State::kSs3;
    held_.push_back(character);
  } else if (character == kEscape) {
    // The first was the Escape key; this one may begin a sequence.
    Deliver(Key(EscapeKey));
  } else {
    // Alt with a key; a key the PC has no Alt code for is dropped with it.
    state_ = State::kGround;
    held_.clear();
    Deliver(AltKeyValue(character));
  }
}

void KeyDecoder::Sequence(char32_t character) {
  const bool csi = state_ == State::kCsi;
  const std::u32string_view after_introducer = std::u32string_view(held_).substr(2);
  // ECMA-48: parameter bytes, then intermediate bytes, then the final byte.
  const bool in_intermediates = !after_introducer.empty() && after_introducer.back() < 0x30;
  const bool parameter = character >= 0x30 && character <= 0x3F;
  const bool intermediate = character >= 0x20 && character <= 0x2F;
  if (csi && after_introducer.empty() && character == '[') {
    state_ = State::kLinuxFunction;
    held_.push_back(character);
  } else if ((character >= 0x40 && character <= 0x7E) ||
             (csi && character == '$' && EndsRxvtShiftForm(after_introducer))) {
    Complete(character);
  } else if (intermediate || (parameter && !in_intermediates)) {
    held_.push_back(character);
    // Far longer than any key's parameters: typed text, not a sequence.
    if (held_.size() > kLongestSequence) Replay();
  } else {
    // Not a sequence after all: what was read is keys, and so is this.
    Replay();
    FeedCharacter(character);
  }
}

void KeyDecoder::Complete(char32_t final_byte) {
  const bool csi = state_ == State::kCsi;
  // Every character held is ASCII: the introducer, parameters, intermediates.
  std::string sequence(held_.begin(), held_.end());
  sequence.push_back(static_cast<char>(final_byte));
  state_ = State::kGround;
  held_.clear();
  const std::string_view body = std::string_view(sequence).substr(2, sequence.size() - 3);
  const std::size_t intermediates_at =
      std::find_if(body.begin(), body.end(), [](char c) { return c < 0x30; }) - body.begin();
  std::optional<Key> key = csi ? TerminfoEditingKey(terminfo_, sequence) : std::nullopt;
  if (!key) {
    key = SequenceKey(csi, body.substr(0, intermediates_at), body.substr(intermediates_at),
                      sequence.back());
  }
  if (!key) key = TerminfoKey(terminfo_, sequence);
  Deliver(key ? *key : Key(UnknownKey));
}

void KeyDecoder::Replay() {
  const std::u32string held = std::move(held_);
  held_.clear();
  state_ = State::kGround;
  Deliver(Key(EscapeKey));
  for (std::size_t i = 1; i < held.size(); ++i) FeedCharacter(held[i]);
}

void KeyDecoder::GiveUp() {
  if (state_ == State::kEscape) {
    Deliver(Key(EscapeKey));
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && held_.size() == 2) {
    Deliver(AltKeyValue(held_[1]));
  } else if (state_ != State::kGround) {
    Replay();
    return;
  }
  state_ = State::kGround;
  held_.clear();
}

Key KeyDecoder::TakeKey() {
  if (keys_.empty()) return Key();
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  held_.clear();
  state_ = State::kGround;
}

}  // namespace tillbok
