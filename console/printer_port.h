#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace tillbok {

// The first parallel printer: the file or device at `path` (`LPT1` in the
// data folder). An absent one is created as an ordinary owner-only file that
// collects the printed bytes; a link to a printer device prints for real.
class PrinterPort {
 public:
  // A device that takes no bytes for `stall_limit` is a fault.
  explicit PrinterPort(std::filesystem::path path,
                       std::chrono::milliseconds stall_limit = std::chrono::seconds(10));

  // Appends the bytes. False on a printer fault: the port cannot be opened
  // (no device, busy, a named pipe without a reader), a write fails (disk
  // full, the reader went), the device stalls, or a line printer reports
  // itself off line, out of paper or in error. Part may have been printed.
  [[nodiscard]] bool Send(std::string_view bytes);

 private:
  std::filesystem::path path_;
  std::chrono::milliseconds stall_limit_;
};

}  // namespace tillbok
