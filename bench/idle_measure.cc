// How much the register costs while it waits: runs the built program on a
// pseudo-terminal at its opening screen and measures, over a stretch of time
// (10 seconds unless given in seconds as the argument), the CPU it uses as a
// fraction of one core (goal: below 0.5 %) and the bytes it writes to the
// terminal while it keeps showing the unchanged image (goal: none).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace {

using tillbok::milliseconds;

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

// Time on the CPU in nanoseconds, summed over the threads (schedstat): the
// same figure as CpuTicks at a finer grain.
long long CpuNanoseconds(pid_t pid) {
  long long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    long long on_cpu = 0;
    if (in >> on_cpu) total += on_cpu;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  tillbok::TempDir shop;
  tillbok::CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  tillbok::PtySession session(TILLBOK_PROGRAM, shop.path());

  // Let it draw the opening screen and come to rest.
  session.Settle(milliseconds(1000));
  if (!session.Running()) {
    std::fprintf(stderr, "the program ended before the measurement\n");
    return 2;
  }

  const std::size_t bytes_before = session.output().size();
  const long ticks_before = CpuTicks(session.pid());
  const long long nanoseconds_before = CpuNanoseconds(session.pid());
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) session.Read(milliseconds(100));
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long ticks = CpuTicks(session.pid()) - ticks_before;
  const long long nanoseconds = CpuNanoseconds(session.pid()) - nanoseconds_before;
  const std::size_t bytes = session.output().size() - bytes_before;

  const double tick_share = 100.0 * ticks / sysconf(_SC_CLK_TCK) / elapsed;
  const double precise_share = 100.0 * nanoseconds / 1e9 / elapsed;
  std::printf("idle at the opening screen for %.1f s\n", elapsed);
  std::printf(
      "CPU: %.3f %% of one core (%ld ticks in /proc/PID/stat; %.4f %% by schedstat)"
      "  goal: below 0.5 %%\n",
      tick_share, ticks, precise_share);
  std::printf("terminal output: %zu bytes  goal: none\n", bytes);
  return tick_share < 0.5 && bytes == 0 ? 0 : 1;
}
