/*
 * Forks a child for each scenario, arms TerminalRestore there and lets the child end, since the
 * behaviour under test kills the process. The parent judges by the wait status and, where EndChild
 * is used, by what the pseudo-terminal received and the mode it was left in. The last two tests
 * skip the pseudo-terminal and look only at which signal action survives the destructor. Signal
 * numbers reach the children through a global set before the fork.
 */
#include "platform/terminal_restore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tillbok {
namespace {

constexpr char kUndo[] = "\x1b[?25h\x1b[?1049l";

// Recurses until the stack runs out.
[[gnu::noinline]] int Overflow(int depth) {
  // Volatile makes the store real, and adding frame[0] after the call keeps the recursion from
  // becoming a loop that uses no stack.
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack ends first
  return Overflow(depth + 1) + frame[0];
}

struct Ending {
  int status;
  std::string written;  // what reached the terminal
  bool line_mode;       // ICANON and ECHO back on
};

// Runs `end` in a child whose terminal is a fresh pseudo-terminal put in raw
// mode after the restore was armed, as curses does.
Ending EndChild(void (*end)(), void (*before_arming)() = nullptr) {
  int master = -1;
  int slave = -1;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // Several of these signals dump core by default; the limit of zero keeps the children from
    // leaving files behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Has to precede the constructor, which decides at arming whether a signal is ignored.
    if (before_arming != nullptr) before_arming();
    TerminalRestore restore(slave);
    restore.SetUndoBytes(kUndo);
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    end();
    // Reached only if `end` returns, so status 0 means the child survived; _exit skips the
    // destructor and the test framework's exit handlers.
    _exit(0);
  }
  // With this copy closed the child holds the last slave, so after its exit the read below fails
  // once drained and ends the loop.
  close(slave);
  Ending ending{};
  // Waiting before reading works because the few undo bytes fit in the terminal's buffer; a child
  // writing far more would block here.
  waitpid(pid, &ending.status, 0);
  char buffer[256];
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, 100) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    ending.written.append(buffer, static_cast<std::size_t>(n));
  }
  termios settings;
  tcgetattr(master, &settings);
  ending.line_mode = (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
  close(master);
  return ending;
}

TEST(TerminalRestoreTest, SignalsAndCrashesRestoreTheTerminalThenEndWithTheirSignal) {
  static const struct {
    const char* name;
    void (*end)();
    int signal;
  } kCases[] = {
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
      {"SIGINT", [] { raise(SIGINT); }, SIGINT},
      {"segmentation fault", [] { raise(SIGSEGV); }, SIGSEGV},
      {"stack overflow", [] { Overflow(0); }, SIGSEGV},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"std::terminate", [] { std::terminate(); }, SIGABRT},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Ending ending = EndChild(c.end);
    // For std::terminate the screen is restored first, then the previous handler aborts; the
    // SIGABRT handler finds the restore done and just raises again.
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == c.signal)
        << "status " << ending.status;
    EXPECT_NE(ending.written.find(kUndo), std::string::npos);
    EXPECT_TRUE(ending.line_mode);
  }
}

// The signal a child raises or ignores; set before the fork.
int child_signal = 0;

TEST(TerminalRestoreTest, EverySignalThatWouldEndTheProgramRestoresTheTerminalFirst) {
  for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,      SIGVTALRM, SIGPROF,
                     SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,   SIGSTKFLT,    SIGTRAP,   SIGSYS,
                     SIGBUS,  SIGFPE,  SIGILL,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    // A global, because a lambda with captures does not convert to the plain function pointer
    // EndChild takes.
    child_signal = signal;
    const Ending ending = EndChild([] { raise(child_signal); });
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == signal)
        << "status " << ending.status;
    EXPECT_NE(ending.written.find(kUndo), std::string::npos);
    EXPECT_TRUE(ending.line_mode);
  }
}

TEST(TerminalRestoreTest, SignalIgnoredFromTheStartStaysIgnored) {
  for (int signal : {SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ, SIGRTMIN}) {
    SCOPED_TRACE(signal);
    child_signal = signal;
    const Ending ending =
        EndChild([] { raise(child_signal); }, [] { std::signal(child_signal, SIG_IGN); });
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0)
        << "status " << ending.status;
  }
}

TEST(TerminalRestoreTest, SignalTheProgramTakesOverKeepsItsNewActionAfterwards) {
  const pid_t pid = fork();
  if (pid == 0) {
    {
      TerminalRestore restore(STDIN_FILENO);
      // As the record files do with the file-size signal.
      signal(SIGXFSZ, SIG_IGN);
    }
    // Had the destructor put the default action back, this would kill the child and WIFEXITED
    // would be false.
    raise(SIGXFSZ);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(TerminalRestoreTest, GoneRestoreGivesTheProgramItsOwnHandlersBack) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Status 7 tells this handler apart from a signal ignored (0) or death by SIGTERM.
    signal(SIGTERM, [](int) { _exit(7); });
    { TerminalRestore restore(STDIN_FILENO); }
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
}

}  // namespace
}  // namespace tillbok
