// Signals sent to the built program on a pseudo-terminal: those that end it
// give the terminal back first, those it ignores leave it running.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <termios.h>

#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_restored.h"

namespace tillbok {
namespace {

// The process is stopped, as /proc tells.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 3, ") T") == 0;
}

class SignalTest : public testing::Test {
 protected:
  SignalTest() { CopyFiles(TILLBOK_SCREENS_DIR, shop_.path()); }

  // Starts the program and waits until it has drawn its opening screen.
  PtySession& Start(const PtyOptions& options = {}) {
    session_.emplace(TILLBOK_PROGRAM, shop_.path(), options);
    EXPECT_TRUE(session_->WaitUntil([&] { return session_->alternate_screen(); }));
    session_->Settle(milliseconds(300));
    return *session_;
  }

  TempDir shop_;
  std::optional<PtySession> session_;
};

TEST_F(SignalTest, SignalThatEndsTheProgramRestoresTheTerminalAndEndsItWithThatSignal) {
  for (int signal : {SIGUSR1, SIGALRM, SIGUSR2, SIGPIPE, SIGXCPU, SIGPROF, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    Start();
    kill(session_->pid(), signal);
    const std::optional<int> status = session_->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
    ExpectTerminalRestored(*session_);
  }
}

TEST_F(SignalTest, SignalIgnoredFromTheStartLeavesTheProgramRunning) {
  PtyOptions nohup;
  nohup.ignored_signals = {SIGUSR1, SIGALRM};
  Start(nohup);
  kill(session_->pid(), SIGUSR1);
  kill(session_->pid(), SIGALRM);
  session_->Settle(milliseconds(300));
  EXPECT_TRUE(session_->Running());
  EXPECT_TRUE(session_->alternate_screen());
}

TEST_F(SignalTest, FileSizeSignalIsIgnoredOnceTheRecordFilesAreInUse) {
  Start();
  // The main menu opens the record files; its "Q" (plain typing under Caps
  // Lock) quits.
  session_->Type("1");
  session_->Settle(milliseconds(300));
  kill(session_->pid(), SIGXFSZ);
  session_->Settle(milliseconds(300));
  ASSERT_TRUE(session_->Running());
  session_->Type("q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ExpectTerminalRestored(*session_);
}

TEST_F(SignalTest, StopAndContinueLeaveTheProgramRunningOnItsScreen) {
  Start();
  // The register gives the terminal back on the stop and takes it again on
  // the continue. (Started here as a session of its own, the program is in
  // an orphaned process group, where the kernel discards the stop itself.)
  // A continue sent before the stop is taken would discard it.
  kill(session_->pid(), SIGTSTP);
  ASSERT_TRUE(session_->WaitUntil([&] {
    return AltModeSequences(session_->output()).starts_with("shrsh");
  })) << "not given back and taken again";
  kill(session_->pid(), SIGCONT);
  session_->Settle(milliseconds(300));
  ASSERT_TRUE(session_->Running());
  EXPECT_TRUE(session_->alternate_screen());
  EXPECT_FALSE(session_->local_modes() & ICANON) << "the program's raw mode is back";
  // The user's Alt setting given back on the stop, saved and set again after.
  const std::string alt = AltModeSequences(session_->output());
  EXPECT_TRUE(alt.starts_with("shrsh") && alt.find_first_not_of('h', 5) == std::string::npos)
      << alt;
  session_->Type("1q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// SIGSTOP cannot be caught: the program learns of it only when continued,
// and takes the terminal back from whatever the shell set meanwhile.
TEST_F(SignalTest, StopFromAnotherProgramThenContinueTakesTheTerminalAgain) {
  Start();
  kill(session_->pid(), SIGSTOP);
  ASSERT_TRUE(session_->WaitUntil([&] { return Stopped(session_->pid()); }));
  session_->CookTerminal();
  kill(session_->pid(), SIGCONT);
  EXPECT_TRUE(session_->WaitUntil([&] { return (session_->local_modes() & ICANON) == 0; }))
      << "the program's raw mode is not back";
  const unsigned modes = session_->local_modes();
  EXPECT_FALSE(modes & ECHO);
  EXPECT_FALSE(modes & ISIG);
  session_->Settle(milliseconds(300));
  // Alt set again, with no second save: that would save the register's own
  // setting in place of the user's.
  EXPECT_EQ(AltModeSequences(session_->output()), "shh");
  session_->Type("1q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ExpectTerminalRestored(*session_);
}

}  // namespace
}  // namespace tillbok
