#include "owner/shop_repair.h"

#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "owner/shop_check.h"
#include "store/file_access.h"
#include "store/file_copy.h"
#include "store/replacing_file.h"
#include "store/restore_marker.h"
#include "store/shop_files.h"
#include "store/shop_lock.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// The folder that keeps the replaced files: made as repairing-STAMP and
// named repaired-STAMP only once every copy is in it and on disk, so a
// repair cut off part-way never leaves a folder that looks whole. Until
// Dismiss it is removed again, with what was copied into it, when it goes.
class KeptFolder {
 public:
  // A new owner-only folder repairing-`stamp` in `shop`, or
  // repairing-`stamp`-2, -3 ... when that name is taken.
  KeptFolder(int shop_folder, const fs::path& shop, const std::string& stamp)
      : shop_folder_(shop_folder),
        shop_(shop),
        stamp_(stamp),
        folder_(MakeFolder(shop_folder, shop, "repairing-" + stamp)) {}
  ~KeptFolder() {
    if (dismissed_) return;
    for (const std::string& name : files_) ::unlinkat(folder_.handle.get(), name.c_str(), 0);
    ::unlinkat(shop_folder_, folder_.name.c_str(), AT_REMOVEDIR);
  }
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

  // Copies file `name` of the shop folder in, owner-only and flushed, its
  // holes left holes (CopyFile); nothing when the shop has no such file.
  void Keep(std::string_view name) {
    const FileHandle source = OpenStoredFile(shop_folder_, name);
    if (source.get() < 0) return;
    files_.emplace_back(name);
    CopyFile(source.get(), name, folder_.handle.get(), files_.back(), kOwnerOnlyFile,
             (shop_ / folder_.name / name).string());
  }

  bool empty() const { return files_.empty(); }

  // Flushes the folder, names it repaired-STAMP (or -2, -3 ... when a
  // repair of the same second took that name) and flushes the shop folder.
  // Returns where it is now.
  fs::path Complete() {
    FlushToDisk(folder_.handle.get(), (shop_ / folder_.name).string());
    folder_.name = RenameToFreeName(shop_folder_, folder_.name, "repaired-" + stamp_, shop_);
    FlushToDisk(shop_folder_, shop_.string());
    return shop_ / folder_.name;
  }
  void Dismiss() { dismissed_ = true; }

 private:
  int shop_folder_;
  fs::path shop_;
  std::string stamp_;
  NewFolder folder_;
  std::vector<std::string> files_;
  bool dismissed_ = false;
};

// Throws unless file `name` of the shop folder holds exactly `record`.
void ReadBack(int shop_folder, std::string_view name, const std::string& record) {
  const FileHandle file = OpenStoredFile(shop_folder, name);
  std::string bytes(record.size() + 1, '\0');
  const std::size_t got =
      file.get() < 0 ? 0 : ReadAt(file.get(), bytes.data(), bytes.size(), 0, name);
  bytes.resize(got);
  if (bytes != record) throw ToolError(std::string(name) + ": reads back different");
}

}  // namespace

RepairDone RepairShop(const fs::path& shop, std::chrono::system_clock::time_point now) {
  const FolderLock lock = LockShop(shop, FolderUse::kRepair);
  // A restore cut off here left part of each set of files: their sums would
  // mean nothing. (One at work holds the lock.)
  if (const std::optional<std::string> notice = CutOffRestore(shop)) throw ToolError(*notice);
  const FileHandle shop_folder = OpenFolder(shop, true);
  RequireSalesFile(shop_folder.get());
  const ShopReview review = ReviewShop(shop_folder.get());
  if (!review.unmendable.empty()) {
    throw ToolError(Joined(review.unmendable) + "; nothing was changed");
  }
  RepairDone done;
  done.left_out = review.left_out;
  if (review.fixes.empty()) return done;

  std::optional<KeptFolder> kept(std::in_place, shop_folder.get(), shop, Stamp(now));
  for (const TotalsFix& fix : review.fixes) kept->Keep(fix.file);
  if (kept->empty()) {
    kept.reset();  // the files were absent: nothing to keep
  } else {
    done.kept_folder = kept->Complete();
    kept->Dismiss();
  }

  for (const TotalsFix& fix : review.fixes) {
    try {
      ReplacingFile file(shop / fix.file);
      file.Write(fix.record);
      file.Commit();
      ReadBack(shop_folder.get(), fix.file, fix.record);
    } catch (const ToolError& failure) {
      if (done.kept_folder.empty()) throw;
      throw ToolError(std::string(failure.what()) + "; the files as they were are in " +
                      done.kept_folder.string());
    }
    for (const std::string& change : fix.changes) {
      done.changes.push_back(std::string(fix.file) + ": " + change);
    }
  }
  return done;
}

}  // namespace tillbok
