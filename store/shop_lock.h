#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/folder_lock.h"

namespace tillbok {

// The shop's folder lock for a word that changes its files (backup,
// restore, repair), taken as `use`: no register nor another such word may
// run there meanwhile. Throws ToolError naming what holds it ("a register
// is running in this folder: quit it first"), or when the lock cannot be
// taken.
FolderLock LockShop(const std::filesystem::path& shop, FolderUse use);

// Why `shop` is refused while its lock is held: "a register is running in
// this folder: quit it first", "a backup is running in this folder: try
// again once it has ended", as its holder said.
std::string HeldFolderText(const std::filesystem::path& shop);

// The local time as YYYY-MM-DD-HHMMSS, which names the folders these words
// make (tillbok-..., replaced-..., repaired-...).
std::string Stamp(std::chrono::system_clock::time_point now);

}  // namespace tillbok
