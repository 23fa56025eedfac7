#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// The note a restore keeps in the shop folder from before it moves the first
// record file until it has checked the last one in place. While it is there
// the shop may hold part of each set, so nothing starts on the folder but
// the restore that finishes or undoes it. No record file or screen image
// has its name; it is owner-only.
inline constexpr std::string_view kRestoreMarkerName = "restore-under-way";

struct RestoreMarker {
  std::filesystem::path backup;     // the folder restored from, absolute
  std::string replaced;             // folder in the shop for the shop's own files
  std::string staging;              // folder in the shop the copies wait in
  std::vector<std::string> moved;   // the shop's record files when it began
  std::vector<std::string> placed;  // the backup's record files
};

// Writes the note into `shop` in one rename, flushed with the folder.
// Throws ToolError.
void WriteRestoreMarker(const std::filesystem::path& shop, const RestoreMarker& marker);
// The note in the open shop folder, or nothing when there is none. Throws
// ToolError for one that cannot be read or makes no sense.
std::optional<RestoreMarker> ReadRestoreMarker(int shop_folder);
// Removes the note and flushes the folder. Throws ToolError naming `shown`.
void RemoveRestoreMarker(int shop_folder, std::string_view shown);

// "a restore from B was cut off: run `tillbok restore B` again to finish
// it, or `tillbok restore SHOP/replaced-...` to go back", the paths
// absolute and quoted for the shell where they need it.
std::string CutOffNotice(const RestoreMarker& marker, const std::filesystem::path& shop);

// What the register and the owner's words say instead of starting in
// `shop` while the note is there; nothing when it is not (or when the
// folder cannot be opened, which they report themselves).
std::optional<std::string> CutOffRestore(const std::filesystem::path& shop);

}  // namespace tillbok
