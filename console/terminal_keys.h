#pragma once

#include <deque>
#include <string>

#include "console/keys.h"

namespace tillbok {

// Turns what a terminal sends into the register's key values, as a PC keyboard
// would deliver them. Input is every character the terminal sends, escape
// sequences included: the cursor, editing, function and keypad keys of
// xterm, VTE, tmux, the VT220 and the Linux console in either keypad mode,
// with the xterm modifier parameters, and Alt as an Escape before the key.
// A sequence without a PC key is dropped whole, as are mouse reports.
class KeyDecoder {
 public:
  // A Unicode code point. One outside code page 437 is kUnknownKey.
  void FeedCharacter(char32_t character);
  // Nothing more is waiting: an Escape that nothing followed is the Escape
  // key itself, and one followed by "[" or "O" alone is Alt with that key.
  void EndOfInput();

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
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kMouse };

  void Deliver(Key key);
  void Ground(char32_t character);
  void Escaped(char32_t character);
  void Sequence(char32_t character);
  void FinishSequence(char final_byte);

  State state_ = State::kGround;
  std::string parameters_;  // of the CSI or SS3 sequence being read
  int mouse_bytes_left_ = 0;
  bool caps_lock_ = false;
  bool meta_bit_ = false;
  std::deque<Key> keys_;
};

}  // namespace tillbok
