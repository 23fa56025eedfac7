#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/device.h"

namespace tillbok {

// Thrown when the program waits for a key and the script has none left: the
// scenario is over and the test may look at the screen and files.
struct ScriptEnded {};

// A keyboard script: keys, each arriving a given virtual time after the key
// before it was taken, and actions run at their place in it.
class Script {
 public:
  // Each character of `text` as one key.
  Script& Type(std::string_view text);
  // One key value (for example ArrowLeft or a control code).
  Script& Press(std::string_view key);
  // The next key arrives this long after the one before was taken (or after
  // the start, for the first key).
  Script& Wait(Duration delay);
  // One key that arrives after a fatal stop's closing delay: keys typed ahead
  // of the report are thrown away, so this is the one that ends the program.
  Script& KeyAfterTheReport();
  // Runs `action` (delete a file, fill a disk) at this place of the script,
  // after the delay of a Wait before it.
  Script& Then(std::function<void()> action);
  // The terminal goes away here: the keys after this place are never taken.
  Script& HangUp();

  struct Step {
    Key key;  // empty for an action or the hang-up
    Duration delay{0};
    std::function<void()> action;
    bool hang_up = false;
  };
  std::deque<Step>& steps() { return steps_; }
  const std::deque<Step>& steps() const { return steps_; }

 private:
  std::deque<Step> steps_;
  Duration pending_delay_{0};
};

// The fault the scripted printer reports.
inline constexpr std::string_view kScriptedPrinterFault = "LPT1: out of paper";

// The Device of the scenario tests: keys from a Script on a virtual clock, so
// a pause costs no real time; bells, tones and printer bytes are recorded.
class ScriptedDevice : public Device {
 public:
  explicit ScriptedDevice(Script script, CalendarDate today = {2026, 12, 23});

  void Present(const TextScreen& screen) override;
  Key TakeKey() override;
  bool KeyWaiting() override;
  void DiscardKeys() override;
  bool Disconnected() override;
  void SetCapsLock(bool on) override { caps_lock_ = on; }
  void WaitForInput(std::optional<Duration> timeout) override;
  // Any file may have changed once the clock has moved or an action of the
  // script has run.
  bool FileMayHaveChanged(const std::filesystem::path& path) override;
  void WaitForInputOrChange(const std::filesystem::path&) override { WaitForInput(std::nullopt); }
  void Delay(Duration length) override { now_ += length; }
  Duration Now() override { return now_; }
  void Bell() override { bells_.push_back(now_); }
  void PlayTones(std::span<const Tone> tones) override;
  PrinterSend SendToPrinter(std::string_view bytes) override;
  CalendarDate Today() override { return today_; }

  // After `after` more sends go through, the next `count` sends to the
  // printer fail with kScriptedPrinterFault, each after taking (and printing)
  // its first `taken` bytes, or all but the last when it has no more.
  void FailPrinter(int count, int after = 0, std::size_t taken = 0) {
    printer_failures_ = count;
    printer_sends_before_failure_ = after;
    printer_bytes_before_failure_ = taken;
  }

  // The screen as last presented (what the user saw).
  const TextScreen& screen() const { return screen_; }
  bool caps_lock() const { return caps_lock_; }
  const std::vector<Duration>& bells() const { return bells_; }
  struct PlayedTone {
    Duration at;
    Tone tone;
  };
  const std::vector<PlayedTone>& tones() const { return tones_; }
  const std::string& printed() const { return printed_; }
  int printer_faults() const { return printer_faults_; }
  // Keys of the script not yet taken.
  std::size_t keys_left() const;

 private:
  // Runs the actions at the head of the script that are due; the time of the
  // next key or action, or nothing when the script holds no more.
  std::optional<Duration> NextArrival();

  Script script_;
  CalendarDate today_;
  Duration now_{0};
  Duration last_taken_{0};
  bool disconnected_ = false;
  int actions_run_ = 0;
  // At the last FileMayHaveChanged.
  std::filesystem::path watched_;
  Duration watched_at_{-1};
  int watched_after_actions_ = 0;
  bool caps_lock_ = false;
  TextScreen screen_;
  std::vector<Duration> bells_;
  std::vector<PlayedTone> tones_;
  std::string printed_;
  int printer_failures_ = 0;
  int printer_sends_before_failure_ = 0;
  std::size_t printer_bytes_before_failure_ = 0;
  int printer_faults_ = 0;
};

}  // namespace tillbok
