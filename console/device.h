#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/text_screen.h"

namespace tillbok {

using Duration = std::chrono::microseconds;

struct Tone {
  int frequency_hz;
  Duration length;
};

// What a send to the line printer came to.
struct PrinterSend {
  // The bytes the printer took, counted from the first: all of them, or fewer
  // on a printer fault. Those it took are printed and are not sent again.
  std::size_t taken = 0;
  // On a printer fault, what it was as the user may be told it ("LPT1 ->
  // /dev/usb/lp0: Permission denied"); empty when every byte was taken.
  std::string fault;

  bool ok() const { return fault.empty(); }
};

struct CalendarDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

// Everything the register needs from the machine it runs on: the screen, the
// keyboard, a clock, the speaker, the printer and the date. The terminal
// implements it for real; tests use a scripted one.
class Device {
 public:
  virtual ~Device() = default;

  // Shows the cell model to the user. Called before every wait for input.
  virtual void Present(const TextScreen& screen) = 0;

  // Takes the next key if one is waiting; empty when none is.
  virtual Key TakeKey() = 0;
  // True when a key is waiting; the key stays for the next TakeKey.
  virtual bool KeyWaiting() = 0;
  // Discards every key already waiting.
  virtual void DiscardKeys() = 0;
  // True once the keyboard has gone for good (the terminal hung up or was
  // closed): from then on no key is taken or waiting, even one typed before.
  virtual bool Disconnected() = 0;
  // Keyboard Caps Lock: while on, letters arrive with their case swapped.
  virtual void SetCapsLock(bool on) = 0;

  // Returns when input may be waiting, or once `timeout` has passed when one
  // is given (without one it may sleep for ever); it may also return early
  // for no reason.
  virtual void WaitForInput(std::optional<Duration> timeout) = 0;
  // Watches the file at `path` for being written, removed, renamed or made
  // again, in place of any file watched before. True when it may have changed
  // since the last call on it: always on the first, and whenever the device
  // cannot watch it. Call it before the file is read, so that no change after
  // the reading is missed.
  virtual bool FileMayHaveChanged(const std::filesystem::path& path) = 0;
  // WaitForInput without a timeout that also returns when the file at `path`,
  // watched by FileMayHaveChanged, may have changed.
  virtual void WaitForInputOrChange(const std::filesystem::path& path) = 0;
  // Waits `length` whatever the keyboard does.
  virtual void Delay(Duration length) = 0;
  // A monotonic clock.
  virtual Duration Now() = 0;

  virtual void Bell() = 0;
  // Starts the tones one after the other and returns at once.
  virtual void PlayTones(std::span<const Tone> tones) = 0;

  // Sends bytes to the line printer. A printer fault (not ready, out of
  // paper, no device, a write that failed) may come after it took part of
  // them.
  [[nodiscard]] virtual PrinterSend SendToPrinter(std::string_view bytes) = 0;

  virtual CalendarDate Today() = 0;
};

}  // namespace tillbok
