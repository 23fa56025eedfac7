#include "console/printer_port.h"

#include <cerrno>
#include <csignal>
#include <ctime>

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

// While alive, a write to a pipe whose reader has gone fails with EPIPE
// instead of killing the program; the signal it raises is taken back.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec no_wait{0, 0};
      sigtimedwait(&pipe_set_, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_;
};

bool IsLinePrinter(const struct stat& status) {
  if (!S_ISCHR(status.st_mode)) return false;
  const unsigned device_major = major(status.st_rdev);
  return device_major == kParallelPrinterMajor || device_major == kUsbPrinterMajor;
}

// The status lines of a line printer: selected, not out of paper, no error.
bool LinePrinterReady(int fd) {
  int lines = 0;
  if (::ioctl(fd, LPGETSTATUS, &lines) != 0) return errno == ENOTTY || errno == EINVAL;
  return (lines & LP_PSELECD) != 0 && (lines & LP_POUTPA) == 0 && (lines & LP_PERRORP) != 0;
}

}  // namespace

PrinterPort::PrinterPort(std::filesystem::path path, std::chrono::milliseconds stall_limit)
    : path_(std::move(path)), stall_limit_(stall_limit) {}

bool PrinterPort::Send(std::string_view bytes) {
  // Non-blocking, so a named pipe without a reader fails at once (ENXIO)
  // rather than holding the register until one comes.
  FileDescriptor port(
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
  if (port.get() < 0) return false;
  struct stat status;
  if (::fstat(port.get(), &status) != 0) return false;
  if (S_ISREG(status.st_mode)) {
    ::fcntl(port.get(), F_SETFL, ::fcntl(port.get(), F_GETFL) & ~O_NONBLOCK);
  }
  if (IsLinePrinter(status) && !LinePrinterReady(port.get())) return false;

  SigpipeBlock sigpipe_block;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(port.get(), bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{port.get(), POLLOUT, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(stall_limit_.count()));
      if (polled > 0 && (ready.revents & POLLOUT) != 0) continue;
      if (polled < 0 && errno == EINTR) continue;
    }
    return false;
  }
  return true;
}

}  // namespace tillbok
