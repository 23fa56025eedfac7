// How fast the built program, on a pseudo-terminal, gets through what a
// clerk's keyboard and terminal can throw at it, each the median of five
// runs:
// - from the opening screen to the main menu after 50 wrong keys and "1"
//   (goal: below 2 s) and after a paste of 100,000 characters and "1" (goal:
//   below 10 s), each against "1" alone as the ratio;
// - from a hang-up, with SIGHUP ignored, to the program's end with 1,000 keys
//   queued (goal: below 1 s), against a hang-up with none queued;
// - from the removal of the opening screen's image to its report on the
//   screen (goal: below 0.1 s).
// Exits 0 when every goal is met.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace {

using tillbok::milliseconds;
using Seconds = std::chrono::duration<double>;

constexpr int kRuns = 5;
constexpr std::string_view kMenuText = "Enter sales";
// Letters, blanks and punctuation: none of them a choice.
constexpr std::string_view kWrongKeys = "Paste of wrong keys, QqXx! ";

// A register at rest on its opening screen in a folder of its own.
struct Register {
  explicit Register(const tillbok::PtyOptions& options = {}) {
    tillbok::CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
    session.emplace(TILLBOK_PROGRAM, shop.path(), options);
    session->WaitUntil([&] { return session->ScreenContains("1"); });
    session->Settle(milliseconds(300));
  }
  tillbok::TempDir shop;
  std::optional<tillbok::PtySession> session;
};

// Seconds from the start of `act` until `done` holds; a negative figure when
// it does not within 30 s.
double Time(const std::function<void()>& act, const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  act();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return -1;
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

double Median(const std::function<double()>& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) times.push_back(run());
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

double ToMainMenu(std::size_t wrong_keys) {
  Register shop;
  tillbok::PtySession& session = *shop.session;
  std::string keys;
  while (keys.size() < wrong_keys) keys += kWrongKeys;
  keys.resize(wrong_keys);
  return Time(
      [&] {
        for (std::size_t at = 0; at < keys.size(); at += 1024) {
          session.Type(std::string_view(keys).substr(at, 1024));
        }
        session.Type("1");
      },
      [&] {
        session.Read(milliseconds(10));
        return session.ScreenContains(kMenuText);
      });
}

double ToEndAfterHangUp(std::size_t queued) {
  tillbok::PtyOptions nohup;
  nohup.ignored_signals = {SIGHUP};
  Register shop(nohup);
  tillbok::PtySession& session = *shop.session;
  if (queued != 0) {
    session.Type(std::string(queued, 'Q'));
    session.WaitUntil([&] { return session.bells() > 0; });
  }
  return Time([&] { session.HangUp(); }, [&] { return !session.Running(); });
}

double ToReportAfterRemoval() {
  Register shop;
  tillbok::PtySession& session = *shop.session;
  return Time([&] { std::filesystem::remove(shop.shop.path() / "INITIAL.000"); },
              [&] {
                session.Read(milliseconds(10));
                return session.ScreenContains("File not found");
              });
}

bool Report(const char* what, double seconds, double goal, double reference = 0) {
  std::printf("%s: %.1f ms  goal: below %.0f ms", what, seconds * 1e3, goal * 1e3);
  if (reference > 0) std::printf("  (%.2f times the reference)", seconds / reference);
  std::printf("\n");
  return seconds >= 0 && seconds < goal;
}

}  // namespace

int main() {
  const double one_key = Median([] { return ToMainMenu(0); });
  std::printf("reference, \"1\" alone to the main menu: %.1f ms\n", one_key * 1e3);
  bool met = Report("50 wrong keys and \"1\" to the main menu",
                    Median([] { return ToMainMenu(50); }), 2, one_key);
  met &= Report("100,000 pasted and \"1\" to the main menu",
                Median([] { return ToMainMenu(100'000); }), 10, one_key);
  const double bare_hang_up = Median([] { return ToEndAfterHangUp(0); });
  std::printf("reference, hang-up with no key queued to the end: %.1f ms\n", bare_hang_up * 1e3);
  met &= Report("hang-up with 1,000 keys queued to the end",
                Median([] { return ToEndAfterHangUp(1000); }), 1, bare_hang_up);
  met &= Report("removed opening image to its report", Median(ToReportAfterRemoval), 0.1);
  return met ? 0 : 1;
}
