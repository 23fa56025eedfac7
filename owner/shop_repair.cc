#include "owner/shop_repair.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "owner/file_access.h"
#include "owner/replacing_file.h"
#include "owner/restore_marker.h"
#include "owner/shop_check.h"
#include "owner/shop_lock.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kOwnerOnlyFolder = S_IRWXU;
constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;
constexpr std::size_t kCopyBlock = 64 * 1024;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// The folder that keeps the replaced files. Until Dismiss it is removed
// again, with what was copied into it, when it goes.
class KeptFolder {
 public:
  // A new owner-only folder `base` in `shop`, or `base`-2, -3 ... when one
  // was made within the same second.
  KeptFolder(int shop_folder, const fs::path& shop, const std::string& base)
      : shop_folder_(shop_folder) {
    for (int n = 1; n <= 9 && handle_.get() < 0; ++n) {
      name_ = n == 1 ? base : base + "-" + std::to_string(n);
      path_ = shop / name_;
      if (::mkdirat(shop_folder, name_.c_str(), kOwnerOnlyFolder) != 0) {
        if (errno == EEXIST) continue;
        ThrowError(path_.string(), errno);
      }
      const int fd =
          ::openat(shop_folder, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) ThrowError(path_.string(), errno);
      handle_ = FileHandle(fd);
      // The umask may have taken the owner's bits.
      if (::fchmod(fd, kOwnerOnlyFolder) != 0) ThrowError(path_.string(), errno);
    }
    if (handle_.get() < 0) throw ToolError((shop / base).string() + ": exists already");
  }
  ~KeptFolder() {
    if (dismissed_ || handle_.get() < 0) return;
    for (const std::string& name : files_) ::unlinkat(handle_.get(), name.c_str(), 0);
    ::unlinkat(shop_folder_, name_.c_str(), AT_REMOVEDIR);
  }
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Copies file `name` of the shop folder in, a block at a time, owner-only
  // and flushed; nothing when the shop has no such file. Only the parts that
  // hold data are copied, so a file that is mostly a hole stays one.
  void Keep(std::string_view name) {
    const FileHandle source = OpenStoredFile(shop_folder_, name);
    if (source.get() < 0) return;
    const std::string shown = (path_ / name).string();
    const FileHandle copy = CreateNewFile(handle_.get(), name);
    files_.emplace_back(name);
    struct stat status;
    if (::fstat(source.get(), &status) != 0) ThrowError(name, errno);
    const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
    for (off_t at = 0; at < status.st_size;) {
      const off_t data = ::lseek(source.get(), at, SEEK_DATA);
      if (data < 0 && errno == ENXIO) break;  // a hole to the end
      const off_t hole = data < 0 ? data : ::lseek(source.get(), data, SEEK_HOLE);
      if (hole < 0) ThrowError(name, errno);
      for (at = data; at < hole;) {
        const std::size_t length = std::min<std::size_t>(kCopyBlock, hole - at);
        const std::size_t got = ReadAt(source.get(), block.get(), length, at, name);
        if (got == 0) break;
        WriteAt(copy.get(), std::string_view(block.get(), got), at, shown);
        at += static_cast<off_t>(got);
      }
      at = std::max(at, hole);
    }
    if (::ftruncate(copy.get(), status.st_size) != 0) ThrowError(shown, errno);
    if (::fchmod(copy.get(), kOwnerOnlyFile) != 0) ThrowError(shown, errno);
    FlushToDisk(copy.get(), shown);
  }

  bool empty() const { return files_.empty(); }
  void Flush() const { FlushToDisk(handle_.get(), path_.string()); }
  void Dismiss() { dismissed_ = true; }

 private:
  int shop_folder_;
  std::string name_;
  fs::path path_;
  FileHandle handle_;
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

  std::optional<KeptFolder> kept(std::in_place, shop_folder.get(), shop, "repaired-" + Stamp(now));
  for (const TotalsFix& fix : review.fixes) kept->Keep(fix.file);
  if (kept->empty()) {
    kept.reset();  // the files were absent: nothing to keep
  } else {
    kept->Flush();
    FlushToDisk(shop_folder.get(), shop.string());
    kept->Dismiss();
    done.kept_folder = kept->path();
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
