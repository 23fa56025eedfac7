#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tillbok {

// Both take the shop folder's lock (FolderLock) for as long as they work and
// refuse with a ToolError while a register holds it. Neither follows a link
// in the shop folder or the backup folder. Every file they write is flushed
// to disk, with its folder, and read back against what it should hold before
// they return; a failure throws ToolError.

struct BackupDone {
  std::filesystem::path folder;
  std::vector<std::string> files;
};

// Copies the record files of `shop` (those present, with their modes) into
// a new folder `into`/tillbok-YYYY-MM-DD-HHMMSS, mode 0700, named by `now`
// in local time. A backup that fails is removed again.
BackupDone BackUp(const std::filesystem::path& shop, const std::filesystem::path& into,
                  std::chrono::system_clock::time_point now);

struct RestoreDone {
  std::vector<std::string> restored;
  // Where the record files that were in the shop folder went, and which they
  // were; no folder when there were none.
  std::filesystem::path replaced_folder;
  std::vector<std::string> replaced;
};

// Puts the record files of `backup` in place of those in `shop`, mode 0600.
// First every file of the backup must be a whole number of records and
// readable, or nothing changes. The shop's own record files (all of them:
// the shop ends up holding exactly the backup's) move into a new folder
// replaced-YYYY-MM-DD-HHMMSS in `shop`.
RestoreDone Restore(const std::filesystem::path& shop, const std::filesystem::path& backup,
                    std::chrono::system_clock::time_point now);

}  // namespace tillbok
