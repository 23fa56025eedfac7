#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tillbok {

struct RepairDone {
  // One line per figure changed ("DAYTOTAL.REC: the sale count was 2, now
  // 3"); none when the running totals agreed with the sales.
  std::vector<std::string> changes;
  // The stored records that the totals leave out, one line each.
  std::vector<std::string> left_out;
  // Where the files it replaced are kept; empty when it replaced none.
  std::filesystem::path kept_folder;
};

// Makes DAYTOTAL.REC, EXEMPT1.REC and LASTDOLL.REC of `shop` agree with its
// stored sales where check finds they do not (ReviewShop's fixes): SALES.REC
// and every figure that agrees stay as they are. Takes the shop folder's
// lock (FolderLock) and refuses while a register holds it; refuses a folder
// without SALES.REC or with a cut-off restore's note, and, changing nothing,
// one where SALES.REC or a running totals file cannot be read. Each file it replaces is first
// copied into a new folder repairing-YYYY-MM-DD-HHMMSS in `shop` (mode 0700, named by `now` in
// local time), which is renamed repaired-YYYY-MM-DD-HHMMSS once every copy is on disk; then each
// is written afresh under a temporary name, flushed, renamed over the old one and read back.
// Throws ToolError.
RepairDone RepairShop(const std::filesystem::path& shop, std::chrono::system_clock::time_point now);

}  // namespace tillbok
