#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/folder_lock.h"

namespace tillbok {

// The shop's folder lock for a word that changes its files (backup,
// restore, repair): no register may run there meanwhile. Throws ToolError
// while one does, or when the lock cannot be taken.
FolderLock LockShop(const std::filesystem::path& shop);

// The local time as YYYY-MM-DD-HHMMSS, which names the folders these words
// make (tillbok-..., replaced-..., repaired-...).
std::string Stamp(std::chrono::system_clock::time_point now);

}  // namespace tillbok
