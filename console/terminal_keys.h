#pragma once

#include <deque>
#include <string>

#include "console/keys.h"

namespace tillbok {

// Turns what a terminal sends into the register's key values, as a PC keyboard
// would deliver them. Input is what curses hands over: characters, and the key
// codes (KEY_LEFT, KEY_F(1), ...) of the escape sequences it recognised. The
// sequences curses did not recognise reach here as characters after an
// Escape: the usual ones of xterm, the VT220 and the Linux console become
// their keys, any other is dropped whole, as are mouse reports.
class KeyDecoder {
 public:
  // A Unicode code point. Characters outside code page 437 are refused.
  void FeedCharacter(char32_t character);
  // A curses key code; codes without a PC key are dropped.
  void FeedKeyCode(int code);
  // Nothing more is waiting: an Escape that no sequence followed is the
  // Escape key itself.
  void EndOfInput();

  // While on, letters are delivered with their case swapped.
  void SetCapsLock(bool on) { caps_lock_ = on; }

  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key; empty when there is none.
  Key TakeKey();
  // Drops every decoded key and any sequence in progress.
  void Clear();
  // How many characters were refused since the last call (one bell each).
  int TakeRefused();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kMouse };

  void Deliver(Key key);
  void Ground(char32_t character);
  void FinishCsi(char final_byte);

  State state_ = State::kGround;
  std::string parameters_;  // of the control sequence being read
  int mouse_bytes_left_ = 0;
  bool caps_lock_ = false;
  std::deque<Key> keys_;
  int refused_ = 0;
};

}  // namespace tillbok
