#include "console/terminal_restore.h"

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

constexpr std::array<int, 9> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                         SIGBUS,  SIGFPE, SIGILL, SIGABRT};
// Signals from outside that the program may have been started ignoring (as
// nohup does); they stay ignored.
constexpr std::array<int, 4> kOutsideSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

bool StartedIgnoring(int signal, const struct sigaction& old_action) {
  return old_action.sa_handler == SIG_IGN &&
         std::find(kOutsideSignals.begin(), kOutsideSignals.end(), signal) != kOutsideSignals.end();
}

// What a handler needs, set up before it can run: it may touch nothing else.
struct Saved {
  int fd = -1;
  termios settings{};
  std::array<char, 512> undo{};
  std::size_t undo_length = 0;
  std::array<struct sigaction, kSignals.size()> old_actions{};
  std::terminate_handler old_terminate = nullptr;
};

Saved saved;
// A stack of its own for the handlers, so a stack overflow still restores.
alignas(16) std::array<char, 64 * 1024> handler_stack;
std::atomic<bool> armed{false};
std::atomic<bool> restored{false};

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreOnce() {
  if (restored.exchange(true)) return;
  std::size_t done = 0;
  while (done < saved.undo_length) {
    const ssize_t n = ::write(saved.fd, saved.undo.data() + done, saved.undo_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(saved.fd, TCSANOW, &saved.settings);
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

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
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
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &action, &saved.old_actions[i]);
    if (StartedIgnoring(kSignals[i], saved.old_actions[i])) {
      ::sigaction(kSignals[i], &saved.old_actions[i], nullptr);
    }
  }
  saved.old_terminate = std::set_terminate(RestoreAndTerminate);
}

TerminalRestore::~TerminalRestore() {
  std::set_terminate(saved.old_terminate);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &saved.old_actions[i], nullptr);
  }
  stack_t no_stack{};
  no_stack.ss_flags = SS_DISABLE;
  ::sigaltstack(&no_stack, nullptr);
  armed = false;
}

void TerminalRestore::SetUndoBytes(std::string_view bytes) {
  // A handler must never see the bytes half written.
  const sigset_t handled = HandledSignals();
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &handled, &old_mask);
  saved.undo_length = std::min(bytes.size(), saved.undo.size());
  std::memcpy(saved.undo.data(), bytes.data(), saved.undo_length);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace tillbok
