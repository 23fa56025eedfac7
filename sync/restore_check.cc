#include "sync/restore_check.h"

#include "platform/folder_lock.h"
#include "store/restore_marker.h"

namespace tillbok {

std::optional<std::string> RestoreInTheWay(const std::filesystem::path& shop) {
  std::optional<std::string> cut_off = CutOffRestore(shop);
  if (!cut_off) return std::nullopt;
  // Only with the note there: no register starts then, so whatever holds
  // the lock is a restore. Where that cannot be told the note alone tells.
  if (FolderLock::Holder(shop)) return "a restore is at work in this folder";
  return cut_off;
}

}  // namespace tillbok
