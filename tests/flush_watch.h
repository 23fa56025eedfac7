#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// While alive, notes every FlushToDisk of the process by the name of what
// it flushes (the last part of the path: "SALES.REC", or a folder's name),
// and fails the flushes of the file named `failing` with `error` as the
// disk would. One at a time; the hook is unset again as it goes.
class FlushWatch {
 public:
  explicit FlushWatch(std::string failing = {}, int error = EIO);
  ~FlushWatch();
  FlushWatch(const FlushWatch&) = delete;
  FlushWatch& operator=(const FlushWatch&) = delete;

  // Every flush in order, the failed ones included.
  const std::vector<std::string>& flushed() const { return flushed_; }
  int Count(std::string_view name) const;

 private:
  std::string failing_;
  int error_;
  std::vector<std::string> flushed_;
};

}  // namespace tillbok
