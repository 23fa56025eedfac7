#include "platform/printer_port.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tillbok {

namespace {

// Device numbers of the parallel port and USB line printers.
constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbPrinterMajor = 180;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// While alive, a write to a pipe whose reader has gone fails with EPIPE, and
// one past a file-size limit with EFBIG, instead of killing the program; the
// signals they raise are taken back.
class WriteSignalsHeld {
 public:
  WriteSignalsHeld() {
    sigemptyset(&held_);
    sigset_t pending;
    sigpending(&pending);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      sigaddset(&held_, kSignals[i]);
      was_pending_[i] = sigismember(&pending, kSignals[i]) == 1;
    }
    pthread_sigmask(SIG_BLOCK, &held_, &old_mask_);
  }
  ~WriteSignalsHeld() {
    sigset_t pending;
    sigpending(&pending);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (was_pending_[i] || sigismember(&pending, kSignals[i]) != 1) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, kSignals[i]);
      const timespec no_wait{0, 0};
      sigtimedwait(&one, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

 private:
  static constexpr std::array<int, 2> kSignals = {SIGPIPE, SIGXFSZ};
  sigset_t held_;
  sigset_t old_mask_;
  std::array<bool, kSignals.size()> was_pending_{};
};

bool IsLinePrinter(const struct stat& status) {
  if (!S_ISCHR(status.st_mode)) return false;
  const unsigned device_major = major(status.st_rdev);
  return device_major == kParallelPrinterMajor || device_major == kUsbPrinterMajor;
}

// Opens the port for appending without creating anything through a link: a
// missing name is created with O_EXCL, which refuses a link (a dangling one
// too), and a name that exists, or is made meanwhile, is opened as it is.
int OpenPort(const std::filesystem::path& path) {
  // Non-blocking, so a named pipe without a reader fails at once (ENXIO)
  // rather than holding the register until one comes.
  constexpr int kOpen = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), kOpen);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(path.c_str(), kOpen | O_CREAT | O_EXCL, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  return ::open(path.c_str(), kOpen);
}

std::string LengthText(std::chrono::milliseconds length) {
  if (length.count() % 1000 == 0) return std::to_string(length.count() / 1000) + " s";
  return std::to_string(length.count()) + " ms";
}

}  // namespace

std::string_view LinePrinterFault(int status) {
  if ((status & LP_POUTPA) != 0) return "out of paper";
  if ((status & LP_PSELECD) == 0) return "not selected";
  // The error line is active low.
  if ((status & LP_PERRORP) == 0) return "off line";
  return {};
}

PrinterPort::PrinterPort(std::filesystem::path path, std::chrono::milliseconds stall_limit)
    : path_(std::move(path)), stall_limit_(stall_limit) {}

std::string PrinterPort::Fault(std::string_view what) const {
  std::string fault = path_.lexically_normal().string();
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path_, error);
  if (!error) fault += " -> " + target.string();
  return fault + ": " + std::string(what);
}

PrinterSend PrinterPort::Send(std::string_view bytes) {
  FileDescriptor port(OpenPort(path_));
  if (port.get() < 0) return {0, Fault(std::strerror(errno))};
  struct stat status;
  if (::fstat(port.get(), &status) != 0) return {0, Fault(std::strerror(errno))};
  if (S_ISREG(status.st_mode)) {
    ::fcntl(port.get(), F_SETFL, ::fcntl(port.get(), F_GETFL) & ~O_NONBLOCK);
  }
  if (IsLinePrinter(status)) {
    int lines = 0;
    if (::ioctl(port.get(), LPGETSTATUS, &lines) == 0) {
      if (const std::string_view fault = LinePrinterFault(lines); !fault.empty()) {
        return {0, Fault(fault)};
      }
    } else if (errno != ENOTTY && errno != EINVAL) {
      return {0, Fault(std::strerror(errno))};
    }
  }

  WriteSignalsHeld signals_held;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(port.get(), bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return {written, Fault("took no bytes")};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {written, Fault(std::strerror(errno))};
    pollfd ready{port.get(), POLLOUT, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(stall_limit_.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return {written, Fault(std::strerror(errno))};
    if (polled == 0) return {written, Fault("took no bytes for " + LengthText(stall_limit_))};
    if ((ready.revents & POLLOUT) != 0) continue;
    // An error or a hang-up: the next write says which.
    const ssize_t again = ::write(port.get(), bytes.data() + written, bytes.size() - written);
    if (again > 0) {
      written += static_cast<std::size_t>(again);
      continue;
    }
    return {written, Fault(again < 0 && errno != EAGAIN ? std::strerror(errno) : "hung up")};
  }
  return {written, {}};
}

}  // namespace tillbok
