#include "platform/terminal_restore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace tillbok {

namespace {

// Signals whose default action ends the program, sent from outside (or by
// the program's own timers and writes). One the program started ignoring
// (as under nohup) stays ignored.
constexpr std::array kFromOutside = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1,
                                     SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                     SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
// The program's own faults: always caught, as ignoring them does not keep the
// kernel from ending the program with them.
constexpr std::array kFaults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool FromOutside(int signal) {
  return (signal >= SIGRTMIN && signal <= SIGRTMAX) ||
         std::find(kFromOutside.begin(), kFromOutside.end(), signal) != kFromOutside.end();
}

bool Fault(int signal) {
  return std::find(kFaults.begin(), kFaults.end(), signal) != kFaults.end();
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// What a handler needs, set up before it can run: it may touch nothing else.
struct Saved {
  int fd = -1;
  termios settings{};
  std::array<char, 512> undo{};
  std::size_t undo_length = 0;
  // The signals armed, and what each had before (by signal number).
  sigset_t handled{};
  std::array<struct sigaction, NSIG> old_actions{};
  std::terminate_handler old_terminate = nullptr;
};

Saved saved;
// A stack of its own for the handlers, so a stack overflow still restores.
alignas(16) std::array<char, 64 * 1024> handler_stack;
std::atomic<bool> armed{false};
std::atomic<bool> restored{false};

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreTerminal() {
  std::size_t done = 0;
  while (done < saved.undo_length) {
    const ssize_t n = ::write(saved.fd, saved.undo.data() + done, saved.undo_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(saved.fd, TCSANOW, &saved.settings);
}

void RestoreOnce() {
  if (restored.exchange(true)) return;
  RestoreTerminal();
}

void RestoreAndRaise(int signal) {
  RestoreOnce();
  // The action is the default again (SA_RESETHAND) and the signal is not
  // blocked in here (SA_NODEFER), so this ends the program with it.
  ::raise(signal);
}

void RestoreAndTerminate() {
  RestoreOnce();
  // The previous handler names the exception on the restored screen.
  if (saved.old_terminate != nullptr) saved.old_terminate();
  std::abort();
}

}  // namespace

TerminalRestore::TerminalRestore(int fd) {
  if (armed.exchange(true)) throw std::logic_error("terminal restore already armed");
  saved.fd = fd;
  ::tcgetattr(fd, &saved.settings);
  saved.undo_length = 0;
  restored = false;
  struct sigaction action {};
  action.sa_handler = RestoreAndRaise;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  stack_t stack{};
  stack.ss_sp = handler_stack.data();
  stack.ss_size = handler_stack.size();
  ::sigaltstack(&stack, nullptr);
  sigemptyset(&action.sa_mask);
  sigemptyset(&saved.handled);
  // Each handler is set and the one before it learnt in one call (a system
  // call costs about a microsecond, and there are some fifty). The signals
  // from outside are held meanwhile: one that was ignored gets its SIG_IGN
  // back before it could be taken, which also discards it if it came.
  sigset_t from_outside;
  sigemptyset(&from_outside);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (FromOutside(signal)) sigaddset(&from_outside, signal);
  }
  sigset_t mask_before;
  ::pthread_sigmask(SIG_BLOCK, &from_outside, &mask_before);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!FromOutside(signal) && !Fault(signal)) continue;
    struct sigaction& old_action = saved.old_actions[signal];
    ::sigaction(signal, &action, &old_action);
    if (FromOutside(signal) && Ignored(old_action)) {
      ::sigaction(signal, &old_action, nullptr);
      continue;
    }
    sigaddset(&saved.handled, signal);
  }
  ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  saved.old_terminate = std::set_terminate(RestoreAndTerminate);
}

TerminalRestore::~TerminalRestore() {
  std::set_terminate(saved.old_terminate);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&saved.handled, signal) != 1) continue;
    // A signal the program has taken over meanwhile (the record files ignore
    // SIGXFSZ) keeps what it set.
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == RestoreAndRaise) {
      ::sigaction(signal, &saved.old_actions[signal], nullptr);
    }
  }
  stack_t no_stack{};
  no_stack.ss_flags = SS_DISABLE;
  ::sigaltstack(&no_stack, nullptr);
  armed = false;
}

void TerminalRestore::SetUndoBytes(std::string_view bytes) {
  // A handler must never see the bytes half written.
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &saved.handled, &old_mask);
  saved.undo_length = std::min(bytes.size(), saved.undo.size());
  std::memcpy(saved.undo.data(), bytes.data(), saved.undo_length);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void TerminalRestore::Restore() {
  // A handler meanwhile would write the bytes a second time over these.
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &saved.handled, &old_mask);
  RestoreTerminal();
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace tillbok
