#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "console/device.h"

namespace tillbok {

// The first parallel printer: the file or device at `path` (`LPT1` in the
// data folder). An absent one is created as an ordinary owner-only file that
// collects the printed bytes; a link to a printer device prints for real. A
// link is never a way to create a file: one whose target is missing (a
// printer unplugged) is a fault until the target is there again.
class PrinterPort {
 public:
  // A device that takes no bytes for `stall_limit` is a fault.
  explicit PrinterPort(std::filesystem::path path,
                       std::chrono::milliseconds stall_limit = std::chrono::seconds(10));

  // Appends the bytes. A printer fault: the port cannot be opened (no device,
  // busy, a named pipe without a reader, a link to nothing), a write fails
  // (disk full, a file-size limit, the reader went), the device stalls, or a
  // line printer reports itself out of paper, not selected or off line. The
  // fault names the port, the link's target when it is a link, and the
  // system's error or the printer's status.
  [[nodiscard]] PrinterSend Send(std::string_view bytes);

 private:
  // "LPT1", or "LPT1 -> /dev/usb/lp0" for a link, then ": " and `what`.
  std::string Fault(std::string_view what) const;

  std::filesystem::path path_;
  std::chrono::milliseconds stall_limit_;
};

// What a line printer's status word (LPGETSTATUS) says is wrong: "out of
// paper", "not selected" or "off line" (its error line), in that order of
// precedence; empty when it is ready to print. Busy is no fault: it waits.
std::string_view LinePrinterFault(int status);

}  // namespace tillbok
