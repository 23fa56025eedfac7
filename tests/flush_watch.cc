#include "tests/flush_watch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "program/positioned_io.h"

namespace tillbok {

namespace {

// The name of what an open descriptor stands for, as the system knows it.
std::string NameOf(int fd) {
  std::error_code error;
  const std::filesystem::path path =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  return error ? std::string() : path.filename().string();
}

}  // namespace

FlushWatch::FlushWatch(std::string failing, int error)
    : failing_(std::move(failing)), error_(error) {
  SetFlushHook([this](int fd) {
    flushed_.push_back(NameOf(fd));
    return !failing_.empty() && flushed_.back() == failing_ ? error_ : 0;
  });
}

FlushWatch::~FlushWatch() { SetFlushHook(nullptr); }

int FlushWatch::Count(std::string_view name) const {
  return static_cast<int>(std::count(flushed_.begin(), flushed_.end(), name));
}

}  // namespace tillbok
