#include "console/console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/file_errors.h"
#include "console/program_end.h"
#include "console/screen_image.h"

namespace tillbok {

namespace {

constexpr double kTicksPerSecond = 18.2;
// Half a tick of the PC clock.
constexpr Duration kChirpToneLength{static_cast<long>(1e6 / kTicksPerSecond / 2)};
// Before the closing sequence discards waiting keys.
constexpr Duration kClosingDelay = std::chrono::milliseconds(500);
// The largest image file worth reading: a full header and the largest length.
constexpr std::size_t kLargestImageFile = kImageHeaderBytes + 0xFFFF;

constexpr std::array<Tone, 8> kChirpTones = {{
    {40, kChirpToneLength},
    {440, kChirpToneLength},
    {840, kChirpToneLength},
    {1240, kChirpToneLength},
    {1640, kChirpToneLength},
    {2040, kChirpToneLength},
    {2440, kChirpToneLength},
    {2840, kChirpToneLength},
}};

// What is wrong with an image file too short for its header or its length.
std::string CutShort(std::span<const std::uint8_t> bytes) {
  const std::string got = std::to_string(bytes.size()) + " bytes";
  if (bytes.size() < kImageHeaderBytes) {
    return "cut short: " + got + ", less than its " + std::to_string(kImageHeaderBytes) +
           "-byte header";
  }
  const int length = bytes[5] | (bytes[6] << 8);
  return "cut short: " + got + " of the " + std::to_string(kImageHeaderBytes + length) +
         " its header gives";
}

}  // namespace

std::span<const Tone> ChirpTones() { return kChirpTones; }

Duration ChirpHold() { return kChirpToneLength * (kChirpTones.size() - 2); }

int PauseTicks(int seconds) { return 18 * seconds + static_cast<int>(std::lround(seconds / 5.0)); }

Duration PauseLength(int seconds) {
  return Duration{static_cast<long>(std::lround(PauseTicks(seconds) * 1e6 / kTicksPerSecond))};
}

std::string SiteAddress(const CodeSite& site) {
  std::string_view file = site.file;
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  // FNV-1a over the file's own name and the line: stable across builds and
  // checkouts, different for different sites.
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint32_t line = site.line; line != 0; line >>= 8) mix(line & 0xFF);
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", hash >> 16, hash & 0xFFFF);
  return text;
}

Console::Console(Device& device, std::filesystem::path data_dir, std::filesystem::path images_dir)
    : device_(device),
      data_dir_(std::move(data_dir)),
      images_dir_(images_dir.empty() ? data_dir_ : std::move(images_dir)) {}

void Console::ShowScreen(std::string_view image_name, Placement placement) {
  const std::filesystem::path path = images_dir_ / image_name;
  // Without blocking and never as the controlling terminal: whatever stands
  // under the name is looked at before a byte of it is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    ImageStop(FileErrorMessage(error), path, std::strerror(error));
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // A folder, a named pipe or a device (a terminal would hand over the
    // clerk's keys as image bytes) is there but is no image: the name was
    // found, so not "File not found", but what it holds cannot be read as
    // one, as with a file cut short.
    ::close(fd);
    ImageStop("Bad file mode", path, "not an ordinary file");
  }
  std::vector<std::uint8_t> bytes(kLargestImageFile);
  std::size_t got = 0;
  int read_error = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (read_error != 0) ImageStop(FileErrorMessage(read_error), path, std::strerror(read_error));
  bytes.resize(got);
  const int destination = placement == Placement::kTopLeft ? 0 : -1;
  if (!CopyImage(bytes, destination, screen_)) ImageStop("Bad file mode", path, CutShort(bytes));
}

void Console::ImageStop(std::string_view message, const std::filesystem::path& path,
                        std::string_view what, CodeSite site) {
  FatalStop(message, FileCause(path, what), site);
}

void Console::ClearScreen() { screen_.Clear(); }

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 7) {
    FatalStop("Illegal function call");
  }
  screen_.SetColour(foreground, background);
}

void Console::PrintAt(int row, int column, std::string_view text, LineEnd line_end) {
  MoveCursor(row, column);
  WriteText(text, line_end);
}

void Console::PrintNumberAt(int row, int column, std::string_view formatted, LineEnd line_end) {
  MoveCursor(row, column);
  WriteNumber(formatted, line_end);
}

void Console::MoveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    FatalStop("Illegal function call");
  }
  screen_.MoveCursor(row, column);
}

void Console::WriteText(std::string_view text, LineEnd line_end) {
  screen_.WriteText(text);
  if (line_end == LineEnd::kYes) screen_.WriteLineEnd();
}

void Console::WriteNumber(std::string_view formatted, LineEnd line_end) {
  screen_.WriteNumber(formatted);
  if (line_end == LineEnd::kYes) screen_.WriteLineEnd();
}

Key Console::PollKey() {
  Present();
  Key key = device_.TakeKey();
  if (key.empty()) StopIfDisconnected();
  return key;
}

void Console::StopIfDisconnected() {
  if (device_.Disconnected()) FatalStop("Device unavailable");
}

Key Console::WaitKey() {
  for (;;) {
    if (Key key = PollKey(); !key.empty()) return key;
    device_.WaitForInput(std::nullopt);
  }
}

Key Console::WaitKeyOnScreen(std::string_view image_name, Placement placement) {
  const std::filesystem::path path = images_dir_ / image_name;
  for (bool woke = false;; woke = true) {
    // Asked before the file is read, so the wait sees any change after it.
    const bool changed = device_.FileMayHaveChanged(path);
    // A key already waiting is answered on the image as shown when neither
    // the file nor the screen has changed since: reading it again would put
    // the same cells there. After a wake it is read again, whatever woke.
    if (woke || changed || !StillShows(path, placement)) {
      ShowScreen(image_name, placement);
      last_image_ = ShownImage{path, placement, {}};
      std::ranges::copy(screen_.memory(), last_image_->screen.begin());
    }
    if (Key key = PollKey(); !key.empty()) return key;
    device_.WaitForInputOrChange(path);
  }
}

bool Console::StillShows(const std::filesystem::path& path, Placement placement) const {
  return last_image_ && last_image_->path == path && last_image_->placement == placement &&
         std::ranges::equal(screen_.memory(), last_image_->screen);
}

void Console::Pause(int seconds) {
  Present();
  const Duration deadline = device_.Now() + PauseLength(seconds);
  while (!device_.KeyWaiting()) {
    StopIfDisconnected();
    const Duration now = device_.Now();
    if (now >= deadline) return;
    device_.WaitForInput(deadline - now);
  }
}

void Console::Beep() { device_.Bell(); }

void Console::Chirp() {
  Present();
  // The hold is counted from the chirp's start: what it takes to set the
  // tones going is part of it.
  const Duration start = device_.Now();
  device_.PlayTones(kChirpTones);
  const Duration taken = device_.Now() - start;
  device_.Delay(std::max(ChirpHold() - taken, Duration::zero()));
}

Console::HeldLine Console::PrinterBytes(std::string_view text, LineEnd line_end, int column) {
  // The same rules as the screen: a text that does not fit the rest of the
  // line starts a new one, and a character past column 80 wraps.
  std::string bytes;
  auto new_line = [&] {
    bytes += "\r\n";
    column = 1;
  };
  if (static_cast<int>(text.size()) > kColumns - column + 1 && column != 1) new_line();
  for (char c : text) {
    if (column > kColumns) new_line();
    bytes.push_back(c);
    ++column;
  }
  if (line_end == LineEnd::kYes) new_line();
  return HeldLine{std::string(text), line_end, std::move(bytes), column};
}

bool Console::PrinterLine(std::string_view text, LineEnd line_end) {
  // A line the printer took part of is continued, never sent again whole;
  // any other line starts where the part taken left the printer.
  if (!held_line_ || held_line_->raw || held_line_->text != text ||
      held_line_->line_end != line_end) {
    held_line_ = PrinterBytes(text, line_end, printer_column_);
  }
  return SendHeld();
}

bool Console::PrinterRaw(std::string_view bytes) {
  if (!held_line_ || !held_line_->raw || held_line_->text != bytes) {
    held_line_ =
        HeldLine{std::string(bytes), LineEnd::kNo, std::string(bytes), printer_column_, true};
  }
  return SendHeld();
}

bool Console::SendHeld() {
  const PrinterSend sent = device_.SendToPrinter(held_line_->rest);
  if (sent.ok()) {
    printer_column_ = held_line_->column_after;
    held_line_.reset();
    return true;
  }
  printer_fault_ = sent.fault;
  const std::size_t taken = std::min(sent.taken, held_line_->rest.size());
  if (!held_line_->raw) {
    for (char c : std::string_view(held_line_->rest).substr(0, taken)) {
      printer_column_ = c == '\r' || c == '\n' ? 1 : printer_column_ + 1;
    }
  }
  held_line_->rest.erase(0, taken);
  return false;
}

std::string Console::Today() {
  const CalendarDate date = device_.Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

void Console::CapsLockOn() { device_.SetCapsLock(true); }

void Console::QuitProgram() {
  screen_.SetColour(7, 0);
  screen_.Clear();
  Present();
  throw ProgramEnd{kExitQuit, "", ""};
}

void Console::FatalStop(std::string_view message, std::string_view cause, CodeSite site) {
  screen_.WriteLineEnd();
  const std::string address = SiteAddress(site);
  std::string report;
  // Each piece is an item of its own for the wrapping rule.
  for (std::string_view piece :
       {message, std::string_view(" in "), std::string_view("line "), std::string_view("0"),
        std::string_view(" of "), std::string_view("module "), std::string_view("TILLBOK "),
        std::string_view(" at address "), std::string_view(address)}) {
    screen_.WriteText(piece);
    report += piece;
  }
  screen_.WriteLineEnd();
  CloseAndEnd(std::move(report), std::string(cause));
}

void Console::Break() {
  device_.DiscardKeys();
  screen_.WriteText("*Break*");
  CloseAndEnd("*Break*", "");
}

void Console::CloseAndEnd(std::string report, std::string cause) {
  screen_.WriteLineEnd();
  screen_.WriteText("Hit any key to return to system");
  try {
    Present();
    // A keyboard that has gone gives no key to wait for: the end is at once.
    if (!device_.Disconnected()) {
      device_.Delay(kClosingDelay);
      device_.DiscardKeys();
      while (!device_.Disconnected()) {
        Present();
        if (!device_.TakeKey().empty()) break;
        device_.WaitForInput(std::nullopt);
      }
    }
    screen_.WriteLineEnd();
    Present();
  } catch (const ProgramEnd&) {
    // The window was made too small and the user left from the request to
    // enlarge it: that is the key waited for, and this end still stands.
  }
  throw ProgramEnd{kExitFatal, std::move(report), std::move(cause)};
}

}  // namespace tillbok
