#pragma once

#include <deque>
#include <string>

#include "console/keys.h"

namespace tillbok {

// A string capability of the terminal's terminfo entry, such as "kDC5";
// empty when the entry has none or no terminal has been looked up.
using TerminfoLookup = std::string (*)(const char* capability);
std::string TerminfoString(const char* capability);

// Turns what a terminal sends into the register's key values, as a PC keyboard
// would deliver them. Input is every character the terminal sends, escape
// sequences included: the cursor, editing, function and keypad keys of
// xterm, VTE, tmux, rxvt, the VT220 and the Linux console in either keypad
// mode, with the xterm modifier parameters and rxvt's "$", "^" and "@"
// endings, and Alt as an Escape before the key. A sequence it knows but a PC
// has no key for (Alt with the keypad's 5) is dropped whole, as are SGR mouse
// reports and paste marks. A sequence that is one of the terminal's own
// editing functions by its terminfo entry is the editing key st sends it for
// (Delete as Escape [ P, Insert as Escape [ 4 h, Ctrl+Delete as Escape [ M).
// A complete sequence it does not know otherwise is the key the terminfo
// entry gives it (kDC5 ...), else UnknownKey, which every screen refuses.
class KeyDecoder {
 public:
  // `terminfo` is asked, when one arrives, about the terminal's editing
  // functions and sequences the decoder does not know.
  explicit KeyDecoder(TerminfoLookup terminfo = TerminfoString) : terminfo_(terminfo) {}

  // A Unicode code point. One outside code page 437 is UnknownKey.
  void FeedCharacter(char32_t character);
  // True while the start of a sequence is held for the rest of it.
  bool Holding() const { return state_ != State::kGround; }
  // True while what is held is a begun sequence (Escape [ or Escape O and
  // more), waiting for its final byte; false for an Escape alone.
  bool HoldingSequence() const { return state_ != State::kGround && state_ != State::kEscape; }
  // Nothing followed what is held within its wait: an Escape alone is
  // the Escape key, and one with "[" or "O" alone is Alt with that key (one
  // key press sends both at once). Anything longer is delivered as the keys
  // typed: Escape, "[", then each character after it.
  void GiveUp();

  // While on, letters are delivered with their case swapped.
  void SetCapsLock(bool on) { caps_lock_ = on; }
  // While on, characters 128 to 255 are the character 128 below typed with
  // Alt: the terminal's meta bit, for a locale of 7-bit ASCII where no
  // character has such a code.
  void SetMetaBit(bool on) { meta_bit_ = on; }

  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key; empty when there is none.
  Key TakeKey();
  // Drops every decoded key and any sequence in progress.
  void Clear();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction };

  void Deliver(Key key);
  void Ground(char32_t character);
  void Escaped(char32_t character);
  void Sequence(char32_t character);
  // The held sequence is complete with `final_byte`.
  void Complete(char32_t final_byte);
  // What is held was no key sequence: each of its characters as a key.
  void Replay();

  State state_ = State::kGround;
  // Every character of the sequence in progress, its Escape first.
  std::u32string held_;
  TerminfoLookup terminfo_;
  bool caps_lock_ = false;
  bool meta_bit_ = false;
  std::deque<Key> keys_;
};

}  // namespace tillbok
