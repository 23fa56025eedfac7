#include "tests/flush_log.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "program/positioned_io.h"

namespace tillbok {

FlushLog::FlushLog(std::function<bool(const std::string& path)> fails) : fails_(std::move(fails)) {
  SetFlushHook([this](int fd) {
    std::error_code error;
    const std::string path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
    paths_.push_back(path);
    return fails_ && fails_(path) ? EIO : 0;
  });
}

FlushLog::~FlushLog() { SetFlushHook({}); }

}  // namespace tillbok
