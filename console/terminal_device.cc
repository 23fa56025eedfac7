#include "console/terminal_device.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "console/cp437.h"
#include "console/plain_glyphs.h"

namespace tillbok {

namespace {

// Terminals merge bells that come closer together than about this.
constexpr Duration kBellGap = std::chrono::milliseconds(200);
// The most bells owed at once: the two of one answer, so the bells of a burst
// of refused keys collapse into those.
constexpr int kMostOwedBells = 2;
// How long the start of a key sequence waits for the rest before it is taken
// as the keys typed: a terminal sends a key's sequence in one write, and a
// write split on a slow link still joins within this.
constexpr Duration kEscapeDelay = std::chrono::milliseconds(50);
// How long a file written and not closed must be left alone before it counts
// as rewritten.
constexpr Duration kWriteSettle = std::chrono::milliseconds(20);
// How often a file is looked at when it cannot be watched.
constexpr Duration kUnwatchedLook = std::chrono::milliseconds(100);
// Of the file itself, through whatever name it is written.
constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Of its folder, whose entries say which file the name stands for. Not every
// write to the folder's other files: only their closes and renames wake.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;
constexpr char kEnlargeRequest[] = "Please make this window at least 80 columns by 25 rows.";

chtype LineCharacter(LineGlyph line, char ascii) {
  switch (line) {
    case LineGlyph::kNone:
      break;
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kUpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::kUpperRight:
      return ACS_URCORNER;
    case LineGlyph::kLowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::kLowerRight:
      return ACS_LRCORNER;
    case LineGlyph::kTeeRight:
      return ACS_LTEE;
    case LineGlyph::kTeeLeft:
      return ACS_RTEE;
    case LineGlyph::kTeeDown:
      return ACS_TTEE;
    case LineGlyph::kTeeUp:
      return ACS_BTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kBlock:
      return ACS_BLOCK;
    case LineGlyph::kCheckerboard:
      return ACS_CKBOARD;
    case LineGlyph::kBullet:
      return ACS_BULLET;
    case LineGlyph::kDiamond:
      return ACS_DIAMOND;
    case LineGlyph::kDegree:
      return ACS_DEGREE;
    case LineGlyph::kPlusMinus:
      return ACS_PLMINUS;
    case LineGlyph::kLessEqual:
      return ACS_LEQUAL;
    case LineGlyph::kGreaterEqual:
      return ACS_GEQUAL;
    case LineGlyph::kPi:
      return ACS_PI;
    case LineGlyph::kSterling:
      return ACS_STERLING;
    case LineGlyph::kArrowUp:
      return ACS_UARROW;
    case LineGlyph::kArrowDown:
      return ACS_DARROW;
    case LineGlyph::kArrowLeft:
      return ACS_LARROW;
    case LineGlyph::kArrowRight:
      return ACS_RARROW;
  }
  return static_cast<unsigned char>(ascii);
}

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  return value;
}

// What an undecodable byte of the terminal's input is read as: no character
// of code page 437, so a wrong key rather than nothing.
constexpr char32_t kNoCharacter = U'\uFFFD';

// The terminal's rows and columns as it reports them. One that reports a size
// of 0 x 0 (some pseudo-terminals do) tells nothing of its window, so a
// request to enlarge it could stand for ever: it is taken to be as big as its
// terminfo entry says, and at least 80 x 25.
std::pair<int, int> TerminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {std::max(tigetnum("lines"), kRows), std::max(tigetnum("cols"), kColumns)};
}

// Refuses, before anything is sent to it, a terminal curses cannot draw the
// register on: one of no known type, or one that cannot move its cursor.
void CheckTerminalType() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    throw std::runtime_error("cannot drive this terminal (is TERM set?)");
  }
  const bool addressable = !Capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable) {
    const char* const term = std::getenv("TERM");
    throw std::runtime_error("this terminal (TERM=" + std::string(term != nullptr ? term : "") +
                             ") cannot move its cursor; the register needs one that can");
  }
}

int TimeoutMs(Duration timeout) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60'000));
}

Duration SteadyNow() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

FileWatch::FileWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWatch::Watch(const std::filesystem::path& path) {
  path_ = path;
  name_ = path.filename();
  changed_ = true;
  last_write_.reset();
  if (fd_ < 0) return;
  for (int& watch : {std::ref(folder_), std::ref(file_)}) {
    if (watch >= 0) ::inotify_rm_watch(fd_, watch);
    watch = -1;
  }
  ReadEvents();  // what the old watches left is of no interest
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  folder_ = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
  WatchFile();
  changed_ = true;
}

void FileWatch::WatchFile() {
  // Through a link: the file it names, which may live in another folder.
  const int watch = ::inotify_add_watch(fd_, path_.c_str(), kFileEvents);
  file_sure_ = watch >= 0 || errno == ENOENT;
  if (file_ >= 0 && file_ != watch) ::inotify_rm_watch(fd_, file_);
  file_ = watch;
}

bool FileWatch::TakeChanges() {
  ReadEvents();
  return std::exchange(changed_, false) || !sure();
}

bool FileWatch::Changed() {
  ReadEvents();
  return changed_ || !sure();
}

void FileWatch::ReadEvents() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto& event = *reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      const bool folder = event.wd == folder_;
      // The folder's own events come without a name.
      const bool ours = event.wd == file_ || (folder && (event.len == 0 || name_ == event.name));
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changed_ = true;
      } else if (!ours) {
        continue;
      } else if ((event.mask & IN_IGNORED) != 0) {
        (folder ? folder_ : file_) = -1;
        changed_ = true;
      } else if ((event.mask & (IN_MODIFY | IN_CREATE)) != 0) {
        // Being written: what it holds counts once the writer is done.
        last_write_ = SteadyNow();
        if ((event.mask & IN_CREATE) != 0) WatchFile();
      } else {
        changed_ = true;
        if ((event.mask & IN_CLOSE_WRITE) != 0) last_write_.reset();
      }
    }
  }
  if (last_write_ && SteadyNow() >= *last_write_ + kWriteSettle) {
    changed_ = true;
    last_write_.reset();
  }
  // The name may stand for another file now.
  if (changed_ && folder_ >= 0) WatchFile();
}

std::optional<Duration> FileWatch::WriteSettles() const {
  if (!last_write_) return std::nullopt;
  return *last_write_ + kWriteSettle;
}

TerminalDevice::TerminalDevice(const std::filesystem::path& data_dir)
    : restore_(STDOUT_FILENO), printer_(data_dir / "LPT1") {
  // Only the character type: numbers keep being read and written the C way.
  std::setlocale(LC_CTYPE, "");
  const char* const codeset = nl_langinfo(CODESET);
  utf8_ = std::strcmp(codeset, "UTF-8") == 0;
  bytes_only_ = std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
  decoder_.SetMetaBit(bytes_only_);
  CheckTerminalType();
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) throw std::runtime_error("cannot drive this terminal (is TERM set?)");
  if (const auto [height, width] = TerminalSize(); height != LINES || width != COLS) {
    resize_term(height, width);
  }
  // A size change arrives as a readable descriptor, so the waits on the
  // terminal need no timeout to see it and none is lost between a look and
  // a wait. Curses' own handler for it then never runs.
  sigset_t resize;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  ::pthread_sigmask(SIG_BLOCK, &resize, &mask_before_);
  resize_signal_ = ::signalfd(-1, &resize, SFD_NONBLOCK | SFD_CLOEXEC);
  raw();  // Ctrl+C is a key, not a signal
  noecho();
  nonl();
  // Keys are decoded from the terminal's own sequences (KeyDecoder). Curses'
  // keypad names them by terminfo's places on the keypad, not by what they
  // type: xterm's application keypad 7 and 3 came as KEY_A1 and KEY_C3 (read
  // as Home and PgDn), its 0, 8 and "." as codes of their own past KEY_MAX,
  // and KEY_B2 is the digit 5 on xterm but the centre key on the Linux
  // console. The sequence alone tells them apart. Off, it also leaves the
  // keypad in numeric mode, where Num Lock chooses digits or navigation.
  // The keys are read here, not by curses (Pump).
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  // A drawing is finished even when keys wait: none is cut short half-way.
  typeahead(-1);
  // No meta(): eight-bit input comes with the line's 8-bit setting anyway,
  // and meta() would send xterm the mode in which Alt sets the eighth bit,
  // overriding a terminal set to send Alt as an Escape before the key.
  curs_set(1);
  if (has_colors() && start_color() == OK) {
    depth_ = DepthFor(COLORS, COLOR_PAIRS);
    for (const ColourPair& pair : PairsFor(depth_)) {
      init_pair(pair.pair, pair.foreground, pair.background);
    }
  }
  UpdateUndoBytes();
}

TerminalDevice::~TerminalDevice() {
  endwin();
  delscreen(curses_);
  signalfd_siginfo pending;
  while (::read(resize_signal_, &pending, sizeof pending) > 0) {
  }
  ::close(resize_signal_);
  ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path& data_dir) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  return std::unique_ptr<TerminalDevice>(new TerminalDevice(data_dir));
}

void TerminalDevice::UpdateUndoBytes() {
  std::string undo;
  if (const std::string move = Capability("cup"); !move.empty()) {
    undo += tiparm(move.c_str(), LINES - 1, 0);
  }
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) undo += Capability(name);
  restore_.SetUndoBytes(undo);
}

bool TerminalDevice::TooSmall() const { return LINES < kRows || COLS < kColumns; }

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
    // Keys typed at a screen the user cannot see are not acted on.
    decoder_.Clear();
  }
  Draw();
}

void TerminalDevice::ShowEnlargeRequest() {
  if (enlarge_request_shown_) return;
  erase();
  mvaddstr(0, 0, kEnlargeRequest);
  refresh();
  enlarge_request_shown_ = true;
  shown_valid_ = false;
}

void TerminalDevice::Draw() {
  // Most calls change nothing (every poll presents): one comparison says so.
  if (shown_valid_ && shown_ == model_ && shown_row_ == model_row_ &&
      shown_column_ == model_column_) {
    return;
  }
  bool changed = false;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int at = CellOffset(row, column);
      if (shown_valid_ && shown_[at] == model_[at] && shown_[at + 1] == model_[at + 1]) continue;
      DrawCell(row, column, model_[at], model_[at + 1]);
      changed = true;
    }
  }
  if (changed || shown_row_ != model_row_ || shown_column_ != model_column_) {
    move(model_row_ - 1, model_column_ - 1);
    refresh();
  }
  shown_ = model_;
  shown_row_ = model_row_;
  shown_column_ = model_column_;
  shown_valid_ = true;
}

void TerminalDevice::DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  const CellLook look = LookFor(attribute, depth_);
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.blink) attributes |= A_BLINK;
  if (look.reverse) attributes |= A_REVERSE;
  if (utf8_) {
    const wchar_t glyph[2] = {look.blank ? L' ' : static_cast<wchar_t>(Cp437Glyph(character)),
                              L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, attributes, look.pair, nullptr);
    mvadd_wch(row - 1, column - 1, &cell);
  } else {
    const PlainGlyph plain = PlainGlyphFor(character);
    const chtype glyph = look.blank ? ' ' : LineCharacter(plain.line, plain.ascii);
    mvaddch(row - 1, column - 1, glyph | attributes | COLOR_PAIR(look.pair));
  }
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
  if (decoder_.Holding() && Now() - last_input_ >= kEscapeDelay) decoder_.GiveUp();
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
                    {resize_signal_, POLLIN, 0},
                    {watch ? watch_.descriptor() : -1, POLLIN, 0}};
  const int events = ::poll(ready, 3, timeout ? TimeoutMs(*timeout) : -1);
  if (events == 0) return Wake::kTimeout;
  if (events < 0) return Wake::kTerminal;  // a signal: look again
  if ((ready[1].revents & POLLIN) != 0) {
    signalfd_siginfo signal;
    while (::read(resize_signal_, &signal, sizeof signal) > 0) {
    }
    const auto [height, width] = TerminalSize();
    resize_term(height, width);
    Resized();
  }
  return ready[2].revents != 0 && ready[0].revents == 0 ? Wake::kFile : Wake::kTerminal;
}

std::optional<Duration> TerminalDevice::DueBy(std::optional<Duration> timeout) {
  auto due = [&](Duration at) {
    const Duration left = at - Now();
    timeout = timeout ? std::min(*timeout, left) : left;
  };
  // A sequence held for its rest is given up once the delay has passed.
  if (decoder_.Holding()) due(last_input_ + kEscapeDelay);
  if (owed_bells_ > 0) due(last_bell_ + kBellGap);
  return timeout;
}

void TerminalDevice::Resized() {
  // The terminal may have moved or lost what it showed: paint it all again.
  clearok(curscr, TRUE);
  shown_valid_ = false;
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

Duration TerminalDevice::Now() { return SteadyNow(); }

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
  beep();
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
