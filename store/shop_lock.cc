/*
 * Takes the shop's folder lock, words the refusal when it is held, and makes the time stamp for
 * folder names. LockShop tries the lock first and asks for the holder only once it is turned away.
 */
#include "store/shop_lock.h"

#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "store/file_access.h"

namespace tillbok {

namespace {

// FolderLock moves only by construction, so the lock is taken where it is
// returned.
std::optional<FolderLock> TakeLock(const std::filesystem::path& shop, FolderUse use) {
  try {
    return FolderLock::Take(shop, use);
  } catch (const std::system_error& failure) {
    throw ToolError(shop.string() + ": " + failure.code().message());
  }
}

}  // namespace

std::string HeldFolderText(const std::filesystem::path& shop) {
  const std::optional<FolderUse> holder = FolderLock::Holder(shop);
  // The holder is looked up after the lock was refused and may have ended by then, so a text
  // without its name is needed.
  if (!holder) return "another tillbok is at work in this folder: try again once it has ended";
  if (*holder == FolderUse::kRegister) return "a register is running in this folder: quit it first";
  return "a " + std::string(FolderUseName(*holder)) +
         " is running in this folder: try again once it has ended";
}

FolderLock LockShop(const std::filesystem::path& shop, FolderUse use) {
  std::optional<FolderLock> lock = TakeLock(shop, use);
  if (!lock) throw ToolError(HeldFolderText(shop));
  // Moves the lock out of the optional, so the caller owns it from here on.
  return std::move(*lock);
}

std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // A stamp such as 2026-12-23-181500 takes 17 characters and the closing null.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

}  // namespace tillbok
