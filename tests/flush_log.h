#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tillbok {

// While it lives, every FlushToDisk is recorded by the path of what it
// flushes (as the system names the descriptor now, so a renamed folder
// shows its new name), and those whose path `fails` picks fail with EIO.
class FlushLog {
 public:
  explicit FlushLog(std::function<bool(const std::string& path)> fails = {});
  ~FlushLog();
  FlushLog(const FlushLog&) = delete;
  FlushLog& operator=(const FlushLog&) = delete;

  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::function<bool(const std::string& path)> fails_;
  std::vector<std::string> paths_;
};

}  // namespace tillbok
