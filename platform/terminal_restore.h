#pragma once

#include <string_view>

namespace tillbok {

// Puts the terminal back as the program found it on the ways out that skip
// the destructors: every signal whose default action ends the program (from
// outside: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGPIPE, the timers, the limits, SIGIO, SIGPWR, SIGSTKFLT, the real-time
// signals; a crash: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// and std::terminate, and, through Restore, the ways that do not. Each restores the terminal's
// settings and writes the bytes that undo the screen's modes, then lets the signal take its default
// course, so the exit status still shows it. A signal from outside that was
// ignored at arming stays ignored; stop and continue (SIGTSTP, SIGCONT) are
// left to the terminal device. One may be armed at a time.
class TerminalRestore {
 public:
  // Remembers the settings of the terminal on `fd` as they are now (before
  // the program changes them) and arms the handlers.
  explicit TerminalRestore(int fd);
  // Disarms: the handlers the program had before come back, except where it
  // has set another meanwhile.
  ~TerminalRestore();
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;

  // The bytes that undo what the program set up (colours and attributes,
  // cursor, alternate screen); at most a few hundred.
  void SetUndoBytes(std::string_view bytes);

  // Puts the terminal back now, as a handler would: on the way out, or
  // before a stop. The handlers stay armed.
  void Restore();
};

}  // namespace tillbok
