/*
 * Plays a script of keys and actions against a virtual clock that moves only when the program
 * waits or delays. The key methods and the file check first go through NextArrival, which runs the
 * actions now due and so keeps them in order with the keys. Each step's delay counts from the
 * moment the step before it was taken, held in last_taken_. Sounds and printer bytes are only
 * recorded, for the test to read afterwards.
 */
#include "console/scripted_device.h"

#include <algorithm>

namespace tillbok {

Script& Script::Type(std::string_view text) {
  for (char c : text) Press(std::string_view(&c, 1));
  return *this;
}

Script& Script::Press(std::string_view key) {
  // The collected delay goes to this step alone, so after Wait only the first character of a Type
  // is held back.
  steps_.push_back(Step{Key(key), pending_delay_, nullptr});
  pending_delay_ = Duration{0};
  return *this;
}

Script& Script::Wait(Duration delay) {
  pending_delay_ += delay;
  return *this;
}

Script& Script::KeyAfterTheReport() { return Wait(std::chrono::seconds(5)).Type("x"); }

Script& Script::Then(std::function<void()> action) {
  steps_.push_back(Step{Key(), pending_delay_, std::move(action)});
  pending_delay_ = Duration{0};
  return *this;
}

Script& Script::HangUp() {
  steps_.push_back(Step{Key(), pending_delay_, nullptr, true});
  pending_delay_ = Duration{0};
  return *this;
}

ScriptedDevice::ScriptedDevice(Script script, CalendarDate today)
    : script_(std::move(script)), today_(today) {}

void ScriptedDevice::Present(const TextScreen& screen) { screen_ = screen; }

std::optional<Duration> ScriptedDevice::NextArrival() {
  auto& steps = script_.steps();
  while (!disconnected_ && !steps.empty() && (steps.front().action || steps.front().hang_up)) {
    const Duration due = last_taken_ + steps.front().delay;
    if (due > now_) return due;  // the clock runs on to the action first
    // The step leaves the queue before its action runs, so an action that calls back into the
    // device cannot start itself again.
    Script::Step step = std::move(steps.front());
    steps.pop_front();
    // Counted from when the step really ran: an action due at 2 s but first looked at at 10 s puts
    // a key with a 3 s delay at 13 s.
    last_taken_ = now_;
    if (step.hang_up) {
      disconnected_ = true;
    } else {
      step.action();
      ++actions_run_;
    }
  }
  if (disconnected_ || steps.empty()) return std::nullopt;
  return last_taken_ + steps.front().delay;
}

bool ScriptedDevice::Disconnected() {
  NextArrival();
  return disconnected_;
}

Key ScriptedDevice::TakeKey() {
  const std::optional<Duration> arrival = NextArrival();
  // A hang-up gives an empty key instead of ending the script, so the program can go on to notice
  // the disconnection.
  if (disconnected_) return Key();
  if (!arrival) throw ScriptEnded{};
  if (*arrival > now_) return Key();
  Key key = std::move(script_.steps().front().key);
  script_.steps().pop_front();
  last_taken_ = now_;
  return key;
}

bool ScriptedDevice::KeyWaiting() {
  const std::optional<Duration> arrival = NextArrival();
  return arrival && *arrival <= now_;
}

void ScriptedDevice::DiscardKeys() {
  // Keys with no delay go together, while a key behind a Wait stays, its delay now starting here.
  while (KeyWaiting()) {
    script_.steps().pop_front();
    last_taken_ = now_;
  }
}

void ScriptedDevice::WaitForInput(std::optional<Duration> timeout) {
  const std::optional<Duration> arrival = NextArrival();
  if (disconnected_) return;
  if (!arrival) {
    // Nothing more will come: a timed wait runs its time, and after one
    // without a timeout the next look for a key ends the script.
    if (timeout) now_ += *timeout;
  } else if (*arrival > now_) {
    // Stops at whichever comes first: with a key due at 5 s and a 2 s timeout at time 0, the clock
    // goes to 2 s.
    now_ = timeout ? std::min(*arrival, now_ + *timeout) : *arrival;
  }
}

bool ScriptedDevice::FileMayHaveChanged(const std::filesystem::path& path) {
  NextArrival();
  // The first call reports a change, as watched_at_ starts at -1, before the clock's zero.
  const bool changed =
      path != watched_ || now_ != watched_at_ || actions_run_ != watched_after_actions_;
  watched_ = path;
  watched_at_ = now_;
  watched_after_actions_ = actions_run_;
  return changed;
}

void ScriptedDevice::PlayTones(std::span<const Tone> tones) {
  Duration at = now_;
  for (const Tone& tone : tones) {
    tones_.push_back({at, tone});
    at += tone.length;
  }
}

PrinterSend ScriptedDevice::SendToPrinter(std::string_view bytes) {
  // The countdown moves only while failures remain: with a count of 2 after 1, the first send
  // passes, the next two fail and the fourth passes.
  if (printer_failures_ > 0 && printer_sends_before_failure_-- <= 0) {
    --printer_failures_;
    ++printer_faults_;
    // At least one byte of a non-empty send is left untaken: 5 bytes with a limit of 10 print 4.
    const std::size_t taken =
        std::min(printer_bytes_before_failure_, bytes.empty() ? 0 : bytes.size() - 1);
    printed_ += bytes.substr(0, taken);
    return {taken, std::string(kScriptedPrinterFault)};
  }
  printed_ += bytes;
  return {bytes.size(), {}};
}

std::size_t ScriptedDevice::keys_left() const {
  const auto& steps = script_.steps();
  return static_cast<std::size_t>(std::count_if(
      steps.begin(), steps.end(), [](const Script::Step& s) { return !s.action && !s.hang_up; }));
}

}  // namespace tillbok
