// How much the register costs while it waits: runs the built program on a
// pseudo-terminal and leaves it waiting for a stretch of time (10 seconds
// unless given in seconds as the argument) on three screens in turn: the
// opening screen, the main menu (opening "1") and typed entry at the rate
// prompt (opening "2", then "2"). For each it gives the CPU it uses as a
// fraction of one core (goal: below 0.5 %), the bytes it writes to the
// terminal while the screen stays unchanged (goal: none) and how often one of
// its threads was woken (context switches in /proc, goal: none); then, in a
// second run under strace (which must be installed), the system calls of all
// its threads, the speaker's too (goal: none). Exits 0 when every goal is met.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace {

using tillbok::milliseconds;

struct Screen {
  const char* name;
  std::string_view keys;  // typed at the opening screen to reach it
};

constexpr Screen kScreens[] = {
    {"opening screen", ""},
    {"main menu", "1"},
    {"rate prompt", "22"},
};

// User and system time of every thread of the process, in clock ticks
// (fields 14 and 15 of /proc/PID/stat).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks: count the fields after its ")".
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// Context switches of every thread: each time one went to sleep or was put
// aside and later woken.
long long ContextSwitches(pid_t pid) {
  long long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        total += std::stoll(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// The register's own process under strace, which is its parent.
pid_t TracedChild(pid_t tracer) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ifstream in("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) +
                     "/children");
    pid_t child = 0;
    if (in >> child) return child;
    usleep(10'000);
  }
  return tracer;
}

std::optional<std::filesystem::path> FindStrace() {
  const char* const path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// System calls strace saw begin between `from` and `to` (seconds since the
// epoch, as its -ttt timestamps): lines "PID SECONDS name(...", not the
// "<... resumed>" ends of calls begun before.
int CallsBetween(const std::filesystem::path& trace, double from, double to) {
  std::ifstream in(trace);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string pid;
    double at = 0;
    std::string call;
    if (!(fields >> pid >> at >> call)) continue;
    if (call.starts_with("<...") || call.starts_with("+++") || call.starts_with("---")) continue;
    if (at >= from && at <= to) ++calls;
  }
  return calls;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Figures {
  double seconds = 0;
  double cpu_percent = 0;
  std::size_t bytes = 0;
  std::optional<int> calls;
  long long wakes = 0;
};

// Starts the register (under strace, writing `trace`, when it is given),
// brings it to the screen and lets it rest there; its pid, or nothing when it
// ended on the way.
std::optional<pid_t> Reach(tillbok::PtySession& session, const Screen& screen, bool traced) {
  const pid_t pid = traced ? TracedChild(session.pid()) : session.pid();
  session.Settle(milliseconds(1000));
  for (char key : screen.keys) {
    session.Type(std::string_view(&key, 1));
    session.Settle(milliseconds(1000));
  }
  if (!session.Running()) return std::nullopt;
  return pid;
}

std::optional<Figures> Measure(const Screen& screen, int seconds,
                               const std::optional<std::filesystem::path>& strace) {
  tillbok::TempDir shop;
  tillbok::CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  Figures figures;
  {
    tillbok::PtySession session(TILLBOK_PROGRAM, shop.path());
    const std::optional<pid_t> pid = Reach(session, screen, false);
    if (!pid) return std::nullopt;
    const std::size_t bytes_before = session.output().size();
    const long ticks_before = CpuTicks(*pid);
    const long long wakes_before = ContextSwitches(*pid);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) session.Read(milliseconds(100));
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long ticks = CpuTicks(*pid) - ticks_before;
    figures.wakes = ContextSwitches(*pid) - wakes_before;
    figures.bytes = session.output().size() - bytes_before;
    figures.cpu_percent = 100.0 * ticks / sysconf(_SC_CLK_TCK) / figures.seconds;
  }
  if (!strace) return figures;

  // Outside the shop: strace's writes to its trace would be changes in the
  // folder the register watches.
  tillbok::TempDir traces;
  const std::filesystem::path trace = traces.path() / "trace";
  tillbok::PtyOptions options;
  options.wrapper = {strace->string(), "-f", "-qq", "-ttt", "-o", trace.string()};
  tillbok::PtySession session(TILLBOK_PROGRAM, shop.path(), options);
  const std::optional<pid_t> pid = Reach(session, screen, true);
  if (!pid) return std::nullopt;
  const double from = WallSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) session.Read(milliseconds(100));
  const double to = WallSeconds();
  // strace writes out what it holds once the program has ended.
  kill(*pid, SIGTERM);
  session.WaitForExit();
  figures.calls = CallsBetween(trace, from, to);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::optional<std::filesystem::path> strace = FindStrace();
  if (!strace) std::printf("strace is not installed: system calls are not counted\n");
  bool met = strace.has_value();
  for (const Screen& screen : kScreens) {
    const std::optional<Figures> figures = Measure(screen, seconds, strace);
    if (!figures) {
      std::fprintf(stderr, "the program ended before the measurement\n");
      return 2;
    }
    std::printf("waiting on the %s for %.1f s\n", screen.name, figures->seconds);
    std::printf("  CPU: %.3f %% of one core  goal: below 0.5 %%\n", figures->cpu_percent);
    std::printf("  terminal output: %zu bytes  goal: none\n", figures->bytes);
    if (figures->calls) std::printf("  system calls: %d  goal: none\n", *figures->calls);
    std::printf("  threads woken: %lld times  goal: none\n", figures->wakes);
    met = met && figures->cpu_percent < 0.5 && figures->bytes == 0 && figures->calls == 0 &&
          figures->wakes == 0;
  }
  return met ? 0 : 1;
}
