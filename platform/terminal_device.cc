#include "platform/terminal_device.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include "console/program_end.h"

namespace tillbok {

namespace {

// Terminals merge bells that come closer together than about this.
constexpr Duration kBellGap = std::chrono::milliseconds(200);
// The most bells owed at once: the two of one answer, so the bells of a burst
// of refused keys collapse into those.
constexpr int kMostOwedBells = 2;
// How long an Escape alone waits for more before it is the Escape key: a
// terminal sends a key's sequence in one write, and a write split in two
// joins within this.
constexpr Duration kEscapeDelay = std::chrono::milliseconds(50);
// How long a begun sequence (Escape [ or Escape O) waits for its final byte
// before it is taken as the keys typed. Over a slow link (ssh) the rest of
// one key may come a good while later, and its parameters typed as keys
// would choose on a menu; a clerk does not type Escape [ and digits.
constexpr Duration kSequenceDelay = std::chrono::seconds(1);
// How often a file is looked at when it cannot be watched.
constexpr Duration kUnwatchedLook = std::chrono::milliseconds(100);
constexpr std::string_view kEnlargeRequest =
    "Please make this window at least 80 columns by 25 rows.";
constexpr std::string_view kEnlargeRequestWayOut = "Press Q to quit the register.";

// What an undecodable byte of the terminal's input is read as: no character
// of code page 437, so a wrong key rather than nothing.
constexpr char32_t kNoCharacter = U'\uFFFD';

// `text` in lines of at most `width` characters, broken between words; a
// word longer than a line is cut.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::exchange(line, {}));
    }
    if (line.empty()) {
      for (; word.size() > width; word.remove_prefix(width)) {
        lines.emplace_back(word.substr(0, width));
      }
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The request to enlarge the window, then how to leave, in lines that fit
// `rows` by `width`; where they cannot all, the way out is kept.
std::vector<std::string> EnlargeRequestLines(int rows, int width) {
  const auto fits = static_cast<std::size_t>(std::max(rows, 1));
  std::vector<std::string> lines = Wrapped(kEnlargeRequest, static_cast<std::size_t>(width));
  std::vector<std::string> way_out =
      Wrapped(kEnlargeRequestWayOut, static_cast<std::size_t>(width));
  way_out.resize(std::min(way_out.size(), fits));
  lines.resize(std::min(lines.size(), fits - way_out.size()));
  lines.insert(lines.end(), way_out.begin(), way_out.end());
  return lines;
}

// The terminal's rows and columns as it reports them. One that reports a size
// of 0 x 0 (some pseudo-terminals do) tells nothing of its window, so a
// request to enlarge it could stand for ever: it is taken to be as big as its
// terminfo entry says, and at least 80 x 25.
std::pair<int, int> TerminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {std::max(TerminfoNumber("lines"), kRows), std::max(TerminfoNumber("cols"), kColumns)};
}

// The settings of the terminal the register types on: every key comes as it
// is typed, unechoed, and Ctrl+C, Ctrl+Z, Ctrl+S and Enter are keys too.
termios RawSettings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

int TimeoutMs(Duration timeout) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60'000));
}

// The signals about the terminal, taken as readable descriptors by the waits.
sigset_t TerminalSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

TerminalDevice::TerminalDevice(const std::filesystem::path& data_dir)
    : restore_(STDOUT_FILENO), printer_(data_dir / "LPT1") {
  // Only the character type: numbers keep being read and written the C way.
  std::setlocale(LC_CTYPE, "");
  const char* const codeset = nl_langinfo(CODESET);
  utf8_ = std::strcmp(codeset, "UTF-8") == 0;
  bytes_only_ = std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
  decoder_.SetMetaBit(bytes_only_);
  strings_ = SetUpTerminal(STDOUT_FILENO);
  std::tie(rows_, columns_) = TerminalSize();
  painter_.emplace(strings_, utf8_, rows_);
  // A size change, a stop or a continue arrives as a readable descriptor, so
  // the waits on the terminal need no timeout to see it and none is lost
  // between a look and a wait.
  const sigset_t signals = TerminalSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, &mask_before_);
  terminal_signals_ = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  // Keys are decoded from the terminal's own sequences (KeyDecoder), with the
  // keypad left in the mode the user set (numeric, where Num Lock chooses
  // digits or navigation): no keypad mode is sent. Alt is asked to send an
  // Escape before the key (xterm's mode 1036, the user's own setting saved
  // and given back), as the decoder reads it; xterm as Debian ships it would
  // set the key's eighth bit instead, typing a letter. The mode in which Alt
  // sets the eighth bit (1034) is never sent.
  TakeTerminal();
  UpdateUndoBytes();
}

TerminalDevice::~TerminalDevice() {
  restore_.Restore();
  painter_.reset();
  ForgetTerminal();
  signalfd_siginfo pending;
  while (::read(terminal_signals_, &pending, sizeof pending) > 0) {
  }
  ::close(terminal_signals_);
  ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path& data_dir) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  return std::unique_ptr<TerminalDevice>(new TerminalDevice(data_dir));
}

void TerminalDevice::TakeTerminal() {
  termios settings{};
  if (::tcgetattr(STDOUT_FILENO, &settings) == 0) {
    const termios raw = RawSettings(settings);
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
  }
  // Sent with the first frame, in its write. After a stop from elsewhere
  // (SIGSTOP), which gave no chance to give the terminal back, the register's
  // own pen and Alt setting are still set: the pen is reset before entering
  // the screen saves it for the way out, and the user's Alt setting is saved
  // only while no save of it is outstanding.
  setup_ = strings_.plain + strings_.enter + strings_.WholeScrollRegion(rows_) +
           strings_.insert_off + strings_.line_set_enable +
           (alt_escape_saved_ ? "" : strings_.alt_escape_save) + strings_.alt_escape_on +
           strings_.show_cursor;
  painter_->Invalidate(rows_);
  enlarge_request_shown_ = false;
}

void TerminalDevice::Stop() {
  restore_.Restore();
  alt_escape_saved_ = false;
  UpdateUndoBytes();
  // Stopped as the signal stops a program; where the kernel would not (a
  // program no shell controls), this goes straight on.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  struct sigaction stop_by_default {};
  stop_by_default.sa_handler = SIG_DFL;
  struct sigaction before {};
  ::sigaction(SIGTSTP, &stop_by_default, &before);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::sigaction(SIGTSTP, &before, nullptr);
  Continued();
}

void TerminalDevice::Continued() {
  TakeTerminal();
  Resized();
}

void TerminalDevice::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal gone is seen on its input
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalDevice::UpdateUndoBytes() {
  std::string undo = strings_.MoveTo(rows_, 1);
  // Not every terminal's sgr0 leaves the line set (xterm-mono's does not).
  undo += strings_.plain + strings_.line_set_off + strings_.show_cursor + strings_.leave;
  if (alt_escape_saved_) undo += strings_.alt_escape_restore;
  restore_.SetUndoBytes(undo);
}

std::string TerminalDevice::TakeSetup() {
  if (!setup_.empty() && !alt_escape_saved_ && !strings_.alt_escape_save.empty()) {
    alt_escape_saved_ = true;
    UpdateUndoBytes();
  }
  return std::exchange(setup_, {});
}

bool TerminalDevice::TooSmall() const { return rows_ < kRows || columns_ < kColumns; }

void TerminalDevice::Present(const TextScreen& screen) {
  const auto memory = screen.memory();
  std::copy(memory.begin(), memory.end(), model_.begin());
  model_row_ = screen.row();
  model_column_ = std::min(screen.column(), kColumns);
  has_model_ = true;
  if (gone_) return;
  while (TooSmall() && !gone_) {
    ShowEnlargeRequest();
    SleepOnTerminal(DueBy(std::nullopt));
    RingOwedBell();
    Pump();
    TakeEnlargeRequestKeys();
  }
  Draw();
}

void TerminalDevice::ShowEnlargeRequest() {
  if (enlarge_request_shown_) return;
  std::string request = TakeSetup() + strings_.plain + strings_.line_set_off + strings_.clear;
  // A terminal that wraps at once would scroll on the bottom right cell.
  const int width = std::max(columns_ - (strings_.wraps_at_once ? 1 : 0), 1);
  const std::vector<std::string> lines = EnlargeRequestLines(rows_, width);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    request += strings_.MoveTo(static_cast<int>(i) + 1, 1) + lines[i];
  }
  Send(request);
  enlarge_request_shown_ = true;
  painter_->Invalidate(rows_);
}

void TerminalDevice::TakeEnlargeRequestKeys() {
  while (decoder_.HasKey()) {
    const Key key = decoder_.TakeKey();
    if (key == "Q" || key == "q") throw ProgramEnd{kExitQuit, ""};
    // Ctrl+C is the break it is in typed entry, without the wait for a key
    // on a screen the window cannot show.
    if (key == BreakKey) throw ProgramEnd{kExitFatal, "*Break*"};
  }
  decoder_.Clear();
}

void TerminalDevice::Draw() {
  frame_ = TakeSetup();
  painter_->Paint(model_, model_row_, model_column_, frame_);
  if (!frame_.empty()) Send(frame_);
}

void TerminalDevice::Pump() {
  while (!gone_) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) break;
    std::array<char, 4096> bytes;
    const ssize_t n = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {
      // Hung up or closed: the keys typed before it are not acted on.
      gone_ = true;
      decoder_.Clear();
      return;
    }
    last_input_ = Now();
    Decode(std::string_view(bytes.data(), static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) < bytes.size()) break;  // all there was
  }
  if (decoder_.Holding() && Now() - last_input_ >= HoldDelay()) decoder_.GiveUp();
}

void TerminalDevice::Decode(std::string_view bytes) {
  if (bytes_only_) {
    // Every byte a character: those above 127 are Alt keys here.
    for (char byte : bytes) decoder_.FeedCharacter(static_cast<unsigned char>(byte));
    return;
  }
  for (const char& byte : bytes) {
    for (;;) {
      wchar_t wide = 0;
      const std::size_t n = std::mbrtowc(&wide, &byte, 1, &shift_);
      if (n == static_cast<std::size_t>(-2)) {
        in_character_ = true;
        break;
      }
      if (n == static_cast<std::size_t>(-1)) {
        shift_ = {};
        decoder_.FeedCharacter(kNoCharacter);
        // A character cut short: this byte may begin the next one.
        if (std::exchange(in_character_, false)) continue;
        break;
      }
      in_character_ = false;
      decoder_.FeedCharacter(static_cast<char32_t>(wide));
      break;
    }
  }
}

TerminalDevice::Wake TerminalDevice::SleepOnTerminal(std::optional<Duration> timeout, bool watch) {
  pollfd ready[] = {{STDIN_FILENO, POLLIN, 0},
                    {terminal_signals_, POLLIN, 0},
                    {watch ? watch_.descriptor() : -1, POLLIN, 0}};
  const int events = ::poll(ready, 3, timeout ? TimeoutMs(*timeout) : -1);
  if (events == 0) return Wake::kTimeout;
  if (events < 0) return Wake::kTerminal;  // a signal: look again
  if ((ready[1].revents & POLLIN) != 0) TakeTerminalSignals();
  return ready[2].revents != 0 && ready[0].revents == 0 ? Wake::kFile : Wake::kTerminal;
}

std::optional<Duration> TerminalDevice::DueBy(std::optional<Duration> timeout) {
  auto due = [&](Duration at) {
    const Duration left = at - Now();
    timeout = timeout ? std::min(*timeout, left) : left;
  };
  // A sequence held for its rest is given up once the delay has passed.
  if (decoder_.Holding()) due(last_input_ + HoldDelay());
  if (owed_bells_ > 0) due(last_bell_ + kBellGap);
  return timeout;
}

Duration TerminalDevice::HoldDelay() const {
  return decoder_.HoldingSequence() ? kSequenceDelay : kEscapeDelay;
}

void TerminalDevice::TakeTerminalSignals() {
  bool stop = false;
  bool resized = false;
  for (signalfd_siginfo signal; ::read(terminal_signals_, &signal, sizeof signal) > 0;) {
    stop |= signal.ssi_signo == SIGTSTP;
    // Continued after a stop from elsewhere: a shell may have set the
    // terminal its own way meanwhile.
    if (signal.ssi_signo == SIGCONT) TakeTerminal();
    resized = true;
  }
  if (stop) {
    Stop();
  } else if (resized) {
    Resized();
  }
}

void TerminalDevice::Resized() {
  // The terminal may have moved or lost what it showed: paint it all again.
  std::tie(rows_, columns_) = TerminalSize();
  painter_->Invalidate(rows_);
  enlarge_request_shown_ = false;
  UpdateUndoBytes();
  if (TooSmall()) {
    ShowEnlargeRequest();
  } else if (has_model_) {
    Draw();
  }
}

Key TerminalDevice::TakeKey() {
  Pump();
  return decoder_.TakeKey();
}

bool TerminalDevice::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

void TerminalDevice::DiscardKeys() {
  Pump();
  decoder_.Clear();
}

void TerminalDevice::WaitForInput(std::optional<Duration> timeout) {
  Pump();
  if (decoder_.HasKey() || gone_) return;
  SleepOnTerminal(DueBy(timeout));
  RingOwedBell();
}

bool TerminalDevice::FileMayHaveChanged(const std::filesystem::path& path) {
  if (path != watch_.path()) watch_.Watch(path);
  return watch_.TakeChanges();
}

void TerminalDevice::WaitForInputOrChange(const std::filesystem::path& path) {
  if (path != watch_.path()) {
    watch_.Watch(path);
    return;
  }
  for (;;) {
    Pump();
    if (decoder_.HasKey() || gone_) return;
    std::optional<Duration> timeout = watch_.WriteSettles();
    if (timeout) *timeout -= Now();
    if (!watch_.sure()) timeout = kUnwatchedLook;
    const Wake wake = SleepOnTerminal(DueBy(timeout), true);
    RingOwedBell();
    // Events about other files of the folder, or a write still going on, are
    // slept through; a change is left for FileMayHaveChanged to report.
    if (wake == Wake::kTerminal || (wake == Wake::kTimeout && !watch_.WriteSettles())) return;
    if (watch_.Changed()) return;
  }
}

void TerminalDevice::Delay(Duration length) { std::this_thread::sleep_for(length); }

Duration TerminalDevice::Now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void TerminalDevice::Bell() {
  if (gone_) return;
  owed_bells_ = std::min(owed_bells_ + 1, kMostOwedBells);
  Pump();
  RingOwedBell();
  // The bells of one answer are kept apart while nothing else is to be done;
  // with keys waiting the program answers them, and the owed bells ring on
  // their time in the waits.
  while (owed_bells_ > 0 && !decoder_.HasKey() && !gone_) {
    SleepOnTerminal(DueBy(std::nullopt));
    Pump();
    RingOwedBell();
  }
}

void TerminalDevice::RingOwedBell() {
  if (owed_bells_ == 0 || gone_ || Now() - last_bell_ < kBellGap) return;
  Send(strings_.ring);
  last_bell_ = Now();
  --owed_bells_;
}

CalendarDate TerminalDevice::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace tillbok
