/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal's user from the master
 * side. The constructor forks the child and sets up a libvterm emulator. From then on Read is the
 * one place that takes the child's output, appending it to output_ and feeding the same bytes to
 * the emulator, whose callbacks update the bell count and mode flags. The waiting methods call
 * Read repeatedly, and the screen queries see just what has been read so far, so a test has to
 * wait before it looks. The child's exit is recorded once, in status_.
 */
#include "tests/terminal/pty_session.h"

#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/cp437.h"

namespace tillbok {

struct VtermHooks {
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) session->alternate_screen_ = value->boolean != 0;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
};

namespace {

// libvterm keeps the pointer to this table rather than a copy, so it must outlive every session.
// Null entries are events it passes over.
const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = VtermHooks::TermProp,
    .bell = VtermHooks::Bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// The default flag is tested first because a default colour also carries an ordinary colour value.
// After ESC[31m the foreground gives 1; after ESC[39m it gives -1.
int ColourNumber(const VTermColor& colour, bool is_foreground) {
  if (is_foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct colour: the program never sends one
}

}  // namespace

// Subfolders are not entered, and `to` must already exist. Overwriting lets a test restore files
// it has changed.
void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

PtySession::PtySession(const std::filesystem::path& program, const std::filesystem::path& dir,
                       const PtyOptions& options)
    : rows_(options.rows), columns_(options.columns) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  // These pointers lead into the strings' own storage, so `environment` and `command` must not
  // change before execve.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> command = options.wrapper;
  command.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::string folder = dir.string();

  // Left at zero, this is the 0 x 0 size that reports_size = false asks for.
  winsize size{};
  if (options.reports_size) {
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
  }
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // A crash test must not leave core files behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // An ignored signal stays ignored across execve, whereas a handler would be reset.
    for (int signal : options.ignored_signals) std::signal(signal, SIG_IGN);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // execve does not search PATH, and a relative argv[0] is resolved from `dir` because chdir
    // came first. If it fails, _exit leaves without running the test process's exit handlers in
    // the child.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Read drains until EAGAIN and Type relies on it when the input queue is full; a blocking
  // descriptor would hang both.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Without this libvterm has no second buffer and refuses the switch, so alternate_screen_ would
  // stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // Once status_ is set the child has been reaped and its pid may belong to another process, so it
  // must not be signalled. SIGKILL also ends a stopped child, so the wait returns.
  if (!status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

void PtySession::HangUp() {
  close(master_);
  // The -1 makes Read return false at once and keeps the destructor from closing the descriptor
  // twice.
  master_ = -1;
}

void PtySession::CookTerminal() {
  termios settings{};
  tcgetattr(master_, &settings);
  settings.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  tcsetattr(master_, TCSANOW, &settings);
}

// A write may take part of the bytes: if 600 of 1000 go in, the last 400 are tried next. Each
// advance renews kPatience. Reading between attempts also matters because a program blocked on its
// own output would never get to its keys.
void PtySession::Type(std::string_view bytes) {
  auto last_progress = std::chrono::steady_clock::now();
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      last_progress = std::chrono::steady_clock::now();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("cannot type to the program");
    } else if (std::chrono::steady_clock::now() - last_progress > kPatience) {
      throw std::runtime_error("the program has stopped reading its keys");
    } else {
      Read(milliseconds(10));  // let the program drain its input
    }
  }
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vterm_, rows, columns);
}

// `wait` limits the wait for the first byte; after that everything available is taken. True also
// covers silence, so callers detect new output by the size of output_.
bool PtySession::Read(milliseconds wait) {
  if (master_ < 0) return false;
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: all read for now; EIO: the program has closed the terminal.
    return n < 0 && errno == EAGAIN;
  }
}

// The condition is tested before the deadline, so a timeout of zero still checks once.
bool PtySession::WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Once the program has closed the terminal only its exit is left to see.
    if (!Read(milliseconds(20))) std::this_thread::sleep_for(milliseconds(10));
  }
}

// With `quiet` at 500 ms, output at 0 and 300 ms makes this return at about 800 ms. Reaching
// `timeout` returns in the same way, with no sign to the caller.
void PtySession::Settle(milliseconds quiet, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto last_change = std::chrono::steady_clock::now();
  std::size_t seen = output_.size();
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Read(milliseconds(20))) return;
    if (output_.size() != seen) {
      seen = output_.size();
      last_change = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - last_change >= quiet) {
      return;
    }
  }
}

bool PtySession::WaitForText(int row, int column, std::string_view utf8, milliseconds timeout) {
  return WaitUntil([&] { return TextFrom(row, column).starts_with(utf8); }, timeout);
}

ShownCell PtySession::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  // Callers count from 1 and libvterm from 0: row 1, column 1 is position {0, 0}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return ShownCell{cell.chars[0],        ColourNumber(cell.fg, true), ColourNumber(cell.bg, false),
                   cell.attrs.bold != 0, cell.attrs.blink != 0,       cell.attrs.reverse != 0};
}

std::string PtySession::TextFrom(int row, int first_column) const {
  std::string text;
  for (int column = first_column; column <= columns_; ++column) {
    const char32_t c = CellAt(row, column).character;
    text += EncodeUtf8(c == 0 ? U' ' : c);
  }
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool PtySession::ScreenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (TextFrom(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

// Asks for the pen that the next character would get, not for the colours of cells already drawn.
// Underline and italics are not looked at.
bool PtySession::PenIsDefault() const {
  VTermState* state = vterm_obtain_state(vterm_);
  VTermValue value{};
  for (VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
    vterm_state_get_penattr(state, attribute, &value);
    if (value.boolean != 0) return false;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

unsigned PtySession::local_modes() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings.c_lflag;
}

// A child can be reaped just once, so its status is kept for later calls. Without WUNTRACED a
// stopped program still counts as running.
bool PtySession::Running() {
  if (status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return !status_;
}

std::optional<int> PtySession::WaitForExit(milliseconds timeout) {
  WaitUntil([this] { return !Running(); }, timeout);
  if (!status_) return std::nullopt;
  // Output may still be queued after the exit. The zero-wait poll ends the loop when nothing is
  // left, even if another process holds the terminal open.
  while (Read(milliseconds(50))) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
  }
  return status_;
}

}  // namespace tillbok
