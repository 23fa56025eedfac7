/*
 * Reads, creates, rewrites and removes the identity file of a shop folder, leaving the record's
 * layout to the store's functions. Reading and removing go through the open folder descriptor,
 * writing through the folder's path, so MakeFolderIdentity needs both to mean the same folder.
 */
#include "sync/folder_identity.h"

#include <unistd.h>

#include <string>

#include "store/file_access.h"
#include "store/replacing_file.h"

namespace tillbok {

std::optional<TillIdentity> ReadFolderIdentity(int folder) {
  const StoredFile stored = ReadStoredFile(folder, kTillFile.name);
  if (!stored.present) return std::nullopt;
  std::optional<TillIdentity> till = DecodeTillIdentity(stored.bytes);
  if (!till) {
    throw ToolError(std::string(kTillFile.name) +
                    " is damaged; put it back from a backup of this folder");
  }
  return till;
}

MadeIdentity MakeFolderIdentity(const std::filesystem::path& shop, int folder,
                                std::string_view name) {
  const TillIdentity till = NewTillIdentity(name);
  ReplacingFile file(shop / std::string(kTillFile.name));
  file.Write(EncodeTillIdentity(till));
  // When CommitNew returns false, the identity just drawn is dropped and the one read from the
  // folder is returned.
  if (file.CommitNew()) return {till, true};
  if (std::optional<TillIdentity> made = ReadFolderIdentity(folder)) return {*made, false};
  throw ToolError(std::string(kTillFile.name) + " came and went while this sync made it");
}

void RewriteFolderIdentity(const std::filesystem::path& shop, const TillIdentity& till) {
  ReplacingFile file(shop / std::string(kTillFile.name));
  // An identity that cannot be encoded throws here, before Commit.
  file.Write(EncodeTillIdentity(till));
  file.Commit();
}

void ForgetMadeIdentity(int folder, const TillIdentity& till) {
  try {
    const StoredFile stored = ReadStoredFile(folder, kTillFile.name);
    // Whole records are compared, so a different name, identifier or key each keeps the file.
    if (stored.present && stored.bytes == EncodeTillIdentity(till)) {
      ::unlinkat(folder, kTillFile.name.data(), 0);
    }
  } catch (const ToolError&) {
    // Unreadable now: not this sync's to remove.
  }
}

}  // namespace tillbok
