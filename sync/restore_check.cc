#include "sync/restore_check.h"

#include <system_error>

#include "owner/restore_marker.h"
#include "platform/folder_lock.h"

namespace tillbok {

std::optional<std::string> RestoreInTheWay(const std::filesystem::path& shop) {
  std::optional<std::string> cut_off = CutOffRestore(shop);
  if (!cut_off) return std::nullopt;
  // Only with the note there: no register starts then, so the lock is
  // taken for a moment from nobody but a restore.
  try {
    if (!FolderLock::Take(shop)) return "a restore is at work in this folder";
  } catch (const std::system_error&) {
    // The lock cannot be asked about: the note alone tells.
  }
  return cut_off;
}

}  // namespace tillbok
