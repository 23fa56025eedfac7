#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "store/till_identity.h"

namespace tillbok {

// The till's identity as the open shop folder's TILL.REC holds it now, or
// nothing when it has none. Throws ToolError when it is damaged or cannot
// be read.
std::optional<TillIdentity> ReadFolderIdentity(int folder);

// The identity a first sync of `name` goes on with.
struct MadeIdentity {
  TillIdentity till;
  // False when another sync of the folder made TILL.REC first; `till` is
  // then the one it made.
  bool made_now = false;
};

// Makes TILL.REC in `shop` for a new identity of `name`, never over one that
// is there already, so two first syncs at once make one identity between
// them. Throws ToolError.
MadeIdentity MakeFolderIdentity(const std::filesystem::path& shop, int folder,
                                std::string_view name);

// Writes TILL.REC afresh (the till under another name). Throws ToolError.
void RewriteFolderIdentity(const std::filesystem::path& shop, const TillIdentity& till);

// Removes the TILL.REC a first sync made for `till`, but only while it
// still holds just that: another sync may have renamed it, or a restore put
// back another.
void ForgetMadeIdentity(int folder, const TillIdentity& till);

}  // namespace tillbok
