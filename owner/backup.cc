#include "owner/backup.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/folder_lock.h"
#include "owner/file_access.h"
#include "owner/shop_files.h"

namespace tillbok {
namespace {

constexpr mode_t kOwnerOnlyFolder = S_IRWXU;
constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;

std::optional<FolderLock> TakeLock(const std::filesystem::path& shop) {
  try {
    return FolderLock::Take(shop);
  } catch (const std::system_error& failure) {
    throw ToolError(shop.string() + ": " + failure.code().message());
  }
}

FolderLock LockShop(const std::filesystem::path& shop) {
  std::optional<FolderLock> lock = TakeLock(shop);
  if (!lock) throw ToolError("a register is running in this folder: quit it first");
  return std::move(*lock);
}

std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

std::string Shown(const std::filesystem::path& folder, std::string_view name) {
  return (folder / name).string();
}

struct NewFolder {
  std::string name;
  FileHandle handle;
};

// A new owner-only folder `base` in `parent`, or `base`-2, -3 ... when a
// second one is made within the same second.
NewFolder MakeFolder(int parent, const std::filesystem::path& shown_parent,
                     const std::string& base) {
  for (int n = 1; n <= 9; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (::mkdirat(parent, name.c_str(), kOwnerOnlyFolder) != 0) {
      if (errno == EEXIST) continue;
      ThrowError(Shown(shown_parent, name), errno);
    }
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) ThrowError(Shown(shown_parent, name), errno);
    NewFolder folder{name, FileHandle(fd)};
    // The umask may have taken the owner's bits.
    if (::fchmod(fd, kOwnerOnlyFolder) != 0) ThrowError(Shown(shown_parent, name), errno);
    return folder;
  }
  throw ToolError(Shown(shown_parent, base) + ": exists already");
}

// A file written afresh into `folder` with `mode`, flushed to disk.
void WriteCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               const std::string& shown) {
  const FileHandle file = CreateNewFile(folder, name);
  WriteAll(file.get(), bytes, shown);
  if (::fchmod(file.get(), mode) != 0) ThrowError(shown, errno);
  FlushToDisk(file.get(), shown);
}

// Reads a copy back; throws unless it holds exactly `bytes` with `mode`.
void CheckCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               const std::string& shown) {
  const StoredFile copy = ReadStoredFile(folder, name);
  if (!copy.present || copy.bytes != bytes) throw ToolError(shown + ": reads back different");
  if (copy.mode != mode) throw ToolError(shown + ": its mode reads back different");
}

// Removes the files named and then the folder, unless dismissed: what a
// failed backup or restore leaves behind of its own making.
class Cleanup {
 public:
  Cleanup(int parent, std::string folder_name, int folder)
      : parent_(parent), folder_name_(std::move(folder_name)), folder_(folder) {}
  ~Cleanup() {
    if (dismissed_) return;
    for (const std::string& name : files_) ::unlinkat(folder_, name.c_str(), 0);
    ::unlinkat(parent_, folder_name_.c_str(), AT_REMOVEDIR);
  }
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;

  void Add(const std::string& name) { files_.push_back(name); }
  void Dismiss() { dismissed_ = true; }

 private:
  int parent_;
  std::string folder_name_;
  int folder_;
  std::vector<std::string> files_;
  bool dismissed_ = false;
};

struct Held {
  std::string name;
  StoredFile file;
};

}  // namespace

BackupDone BackUp(const std::filesystem::path& shop, const std::filesystem::path& into,
                  std::chrono::system_clock::time_point now) {
  const FolderLock lock = LockShop(shop);
  const FileHandle shop_folder = OpenFolder(shop, true);
  std::vector<Held> held;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    StoredFile stored = ReadStoredFile(shop_folder.get(), name);
    if (stored.present) held.push_back({name, std::move(stored)});
  }
  if (held.empty()) throw ToolError("no record files in this folder: nothing to back up");

  const FileHandle target = OpenFolder(into, true);
  NewFolder backup = MakeFolder(target.get(), into, "tillbok-" + Stamp(now));
  const std::filesystem::path backup_path = into / backup.name;
  Cleanup cleanup(target.get(), backup.name, backup.handle.get());
  BackupDone done{backup_path, {}};
  for (const Held& file : held) {
    cleanup.Add(file.name);
    WriteCopy(backup.handle.get(), file.name, file.file.bytes, file.file.mode & 0777,
              Shown(backup_path, file.name));
    done.files.push_back(file.name);
  }
  FlushToDisk(backup.handle.get(), backup_path.string());
  FlushToDisk(target.get(), into.string());
  for (const Held& file : held) {
    CheckCopy(backup.handle.get(), file.name, file.file.bytes, file.file.mode & 0777,
              Shown(backup_path, file.name));
    if (ReadStoredFile(shop_folder.get(), file.name).bytes != file.file.bytes) {
      throw ToolError(file.name + ": changed while it was copied");
    }
  }
  cleanup.Dismiss();
  return done;
}

RestoreDone Restore(const std::filesystem::path& shop, const std::filesystem::path& backup,
                    std::chrono::system_clock::time_point now) {
  const FolderLock lock = LockShop(shop);
  const FileHandle shop_folder = OpenFolder(shop, true);
  const FileHandle backup_folder = OpenFolder(backup, false);
  std::vector<Held> held;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    StoredFile stored;
    try {
      stored = ReadStoredFile(backup_folder.get(), name);
    } catch (const ToolError& failure) {
      throw ToolError(backup.string() + "/" + failure.what() + "; nothing was changed");
    }
    if (!stored.present) continue;
    if (const auto problem = SizeProblem(file, stored.bytes.size())) {
      throw ToolError(Shown(backup, name) + ": " + *problem + "; nothing was changed");
    }
    held.push_back({name, std::move(stored)});
  }
  if (held.empty()) {
    throw ToolError(backup.string() + ": no record files in it; nothing was changed");
  }

  // The copies are made whole beside the shop's files first, so that the
  // files change places only by renaming.
  const std::string stamp = Stamp(now);
  NewFolder staging = MakeFolder(shop_folder.get(), shop, "restoring-" + stamp);
  Cleanup staged(shop_folder.get(), staging.name, staging.handle.get());
  for (const Held& file : held) {
    staged.Add(file.name);
    const std::string shown = Shown(shop / staging.name, file.name);
    WriteCopy(staging.handle.get(), file.name, file.file.bytes, kOwnerOnlyFile, shown);
    CheckCopy(staging.handle.get(), file.name, file.file.bytes, kOwnerOnlyFile, shown);
  }
  FlushToDisk(staging.handle.get(), staging.name);

  RestoreDone done;
  std::vector<std::string> present;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    struct stat status;
    if (::fstatat(shop_folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      present.push_back(name);
    } else if (const int error = errno; error != ENOENT) {
      throw ToolError(Shown(shop, name) + ": " + ErrorText(error) + "; nothing was changed");
    }
  }
  std::optional<NewFolder> replaced;
  if (!present.empty()) replaced = MakeFolder(shop_folder.get(), shop, "replaced-" + stamp);

  // Renames that go wrong are undone in reverse, so that a failure leaves
  // the shop as it was.
  std::vector<std::string> moved;
  std::vector<std::string> placed;
  const auto undo = [&] {
    bool undone = true;
    for (const std::string& name : placed) {
      undone &=
          ::renameat(shop_folder.get(), name.c_str(), staging.handle.get(), name.c_str()) == 0;
    }
    for (const std::string& name : moved) {
      undone &=
          ::renameat(replaced->handle.get(), name.c_str(), shop_folder.get(), name.c_str()) == 0;
    }
    if (undone && replaced) ::unlinkat(shop_folder.get(), replaced->name.c_str(), AT_REMOVEDIR);
    return undone;
  };
  const auto rename_or_undo = [&](int from, int to, const std::string& name,
                                  std::vector<std::string>& renamed) {
    if (::renameat(from, name.c_str(), to, name.c_str()) == 0) {
      renamed.push_back(name);
      return;
    }
    const int error = errno;
    std::string outcome = "; nothing was changed";
    if (!undo()) {
      outcome = replaced ? "; the shop's own files are in " + replaced->name
                         : "; the restore is half done";
    }
    throw ToolError(Shown(shop, name) + ": " + ErrorText(error) + outcome);
  };
  for (const std::string& name : present) {
    rename_or_undo(shop_folder.get(), replaced->handle.get(), name, moved);
  }
  for (const Held& file : held) {
    rename_or_undo(staging.handle.get(), shop_folder.get(), file.name, placed);
  }
  if (replaced) {
    FlushToDisk(replaced->handle.get(), replaced->name);
    done.replaced_folder = shop / replaced->name;
    done.replaced = present;
  }
  FlushToDisk(shop_folder.get(), shop.string());
  // The staging folder is empty now and goes.
  staged.Dismiss();
  ::unlinkat(shop_folder.get(), staging.name.c_str(), AT_REMOVEDIR);
  FlushToDisk(shop_folder.get(), shop.string());

  for (const Held& file : held) {
    CheckCopy(shop_folder.get(), file.name, file.file.bytes, kOwnerOnlyFile,
              Shown(shop, file.name));
    done.restored.push_back(file.name);
  }
  return done;
}

}  // namespace tillbok
