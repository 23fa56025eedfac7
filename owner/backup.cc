#include "owner/backup.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/file_access.h"
#include "store/file_copy.h"
#include "store/restore_marker.h"
#include "store/shop_files.h"
#include "store/shop_lock.h"
#include "store/till_identity.h"

namespace tillbok {
namespace {

constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;
// A backup's folder while its copies are made.
constexpr std::string_view kPartialPrefix = "partial-";
constexpr std::string_view kReplacedPrefix = "replaced-";
constexpr std::string_view kNothingChanged = "; nothing was changed";

// The last name of a path as given, "x" for "a/x/" too.
std::string LastName(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text).filename().string();
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Numbers the steps that change the disk and asks the test's fault at each.
class Steps {
 public:
  explicit Steps(const StepFault& fault) : fault_(fault) {}
  // Throws ToolError naming `what` when the fault fails this step.
  void Next(std::string_view what) {
    ++count_;
    if (!fault_) return;
    if (const int error = fault_(count_)) ThrowError(what, error);
  }

 private:
  const StepFault& fault_;
  int count_ = 0;
};

// Renames `name` from one open folder to the other, never over anything,
// and flushes both.
void Move(Steps& steps, int from, int to, const std::string& name, const std::string& shown) {
  steps.Next(shown);
  if (const int error = RenameNoReplace(from, name, to, name)) ThrowError(shown, error);
  FlushToDisk(to, shown);
  FlushToDisk(from, shown);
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
  void Renamed(std::string folder_name) { folder_name_ = std::move(folder_name); }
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

// The renames of a restore as its note records them. Either way starts
// from wherever a run of either was cut off: where each file is tells what
// is left to do with it, since a rename never replaces anything.
class RestoreRun {
 public:
  RestoreRun(int shop, const std::filesystem::path& shown, const RestoreMarker& marker,
             Steps& steps)
      : shop_(shop), shown_(shown), marker_(marker), steps_(steps) {}

  // Moves what is left of the shop's files aside and the backup's in,
  // checks these against `held` and removes the note.
  void Finish(const std::vector<Held>& held) {
    const FileHandle replaced = Folder(marker_.replaced);
    for (const std::string& name : marker_.moved) {
      if (!IsPresent(replaced.get(), name, InReplaced(name))) {
        Move(steps_, shop_, replaced.get(), name, Shown(shown_, name));
      }
    }
    const FileHandle staging = Folder(marker_.staging);
    for (const Held& file : held) {
      const std::string staged = Shown(shown_ / marker_.staging, file.name);
      if (!IsPresent(staging.get(), file.name, staged)) {
        if (IsPresent(shop_, file.name, Shown(shown_, file.name))) continue;  // in place
        // Its copy went with its folder: made again.
        steps_.Next(staged);
        WriteCopy(staging.get(), file.name, file.file.bytes, kOwnerOnlyFile, staged);
        CheckCopy(staging.get(), file.name, file.file.bytes, kOwnerOnlyFile, staged);
        FlushToDisk(staging.get(), staged);
      }
      Move(steps_, staging.get(), shop_, file.name, Shown(shown_, file.name));
    }
    for (const Held& file : held) {
      CheckCopy(shop_, file.name, file.file.bytes, kOwnerOnlyFile, Shown(shown_, file.name));
    }
    RemoveFolder(marker_.staging);
    EndNote();
    // Nothing was replaced: no folder to keep.
    if (marker_.moved.empty()) ::unlinkat(shop_, marker_.replaced.c_str(), AT_REMOVEDIR);
  }

  // Moves the backup's files out and the shop's own back, then removes both
  // folders and the note.
  void Undo() {
    const FileHandle staging = Folder(marker_.staging);
    const FileHandle replaced = Folder(marker_.replaced);
    for (const std::string& name : marker_.placed) {
      const bool own_in_place =
          Contains(marker_.moved, name) && !IsPresent(replaced.get(), name, InReplaced(name));
      if (!own_in_place && IsPresent(shop_, name, Shown(shown_, name))) {
        Move(steps_, shop_, staging.get(), name, Shown(shown_, name));
      }
    }
    for (const std::string& name : marker_.moved) {
      if (IsPresent(replaced.get(), name, InReplaced(name))) {
        Move(steps_, replaced.get(), shop_, name, Shown(shown_, name));
      } else if (!IsPresent(shop_, name, Shown(shown_, name))) {
        throw ToolError(Shown(shown_, name) + ": neither here nor in " + marker_.replaced);
      }
    }
    // The staging folder holds copies of the backup alone.
    for (const std::string& name : marker_.placed) {
      if (::unlinkat(staging.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
        ThrowError(Shown(shown_ / marker_.staging, name), errno);
      }
    }
    RemoveFolder(marker_.staging);
    EndNote();
    // Kept until the note is gone, as the note's way back names it; left
    // empty should this fail.
    ::unlinkat(shop_, marker_.replaced.c_str(), AT_REMOVEDIR);
  }

 private:
  std::string InReplaced(const std::string& name) const {
    return Shown(shown_ / marker_.replaced, name);
  }
  // One of the restore's folders, made again when a run took it away.
  FileHandle Folder(const std::string& name) const {
    FileHandle folder = OpenOrMakeFolder(shop_, name, Shown(shown_, name));
    FlushToDisk(shop_, shown_.string());
    return folder;
  }
  void RemoveFolder(const std::string& name) const {
    if (::unlinkat(shop_, name.c_str(), AT_REMOVEDIR) != 0) ThrowError(Shown(shown_, name), errno);
    FlushToDisk(shop_, shown_.string());
  }
  void EndNote() {
    const std::string shown = Shown(shown_, kRestoreMarkerName);
    steps_.Next(shown);
    RemoveRestoreMarker(shop_, shown);
  }

  int shop_;
  const std::filesystem::path& shown_;
  const RestoreMarker& marker_;
  Steps& steps_;
};

// Every record file of the backup, each a whole number of records.
std::vector<Held> ReadBackup(int backup_folder, const std::filesystem::path& backup) {
  std::vector<Held> held;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    StoredFile stored;
    try {
      // Its size first: one far too big is refused before it is read.
      const FileHandle opened = OpenStoredFile(backup_folder, name);
      if (opened.get() < 0) continue;
      struct stat status;
      if (::fstat(opened.get(), &status) != 0) ThrowError(name, errno);
      if (const auto problem = SizeProblem(file, static_cast<std::uint64_t>(status.st_size))) {
        throw ToolError(name + ": " + *problem);
      }
      stored = ReadStoredFile(backup_folder, name);
    } catch (const ToolError& failure) {
      throw ToolError(backup.string() + "/" + failure.what() + std::string(kNothingChanged));
    }
    if (!stored.present) continue;
    if (const auto problem = SizeProblem(file, stored.bytes.size())) {
      throw ToolError(Shown(backup, name) + ": " + *problem + std::string(kNothingChanged));
    }
    held.push_back({name, std::move(stored)});
  }
  if (held.empty()) {
    throw ToolError(backup.string() + ": no record files in it" + std::string(kNothingChanged));
  }
  return held;
}

std::vector<std::string> Names(const std::vector<Held>& held) {
  std::vector<std::string> names;
  for (const Held& file : held) names.push_back(file.name);
  return names;
}

// The shop's record files, links included.
std::vector<std::string> PresentFiles(int shop_folder, const std::filesystem::path& shop) {
  std::vector<std::string> present;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    try {
      if (IsPresent(shop_folder, name, Shown(shop, name))) present.push_back(name);
    } catch (const ToolError& failure) {
      throw ToolError(failure.what() + std::string(kNothingChanged));
    }
  }
  return present;
}

// A replaced folder of this very shop holds what the shop had before a
// restore, which may be less than it has now: going back to it is whole.
bool IsReplacedFolderOf(int backup_folder, const std::filesystem::path& backup, int shop_folder) {
  if (!LastName(backup).starts_with(kReplacedPrefix)) return false;
  const FileHandle parent = TryOpenFolderIn(backup_folder, "..");
  return parent.get() >= 0 && SameFile(parent.get(), shop_folder);
}

// Refuses a backup that would take a record file the shop has away.
void RequireEveryFile(const std::vector<Held>& held, const std::vector<std::string>& present,
                      const std::filesystem::path& backup) {
  std::string lacking;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    if (file.without_backup != WithoutBackup::kRefused || !Contains(present, name) ||
        Contains(Names(held), name)) {
      continue;
    }
    lacking += (lacking.empty() ? "" : ", ") + name;
  }
  if (!lacking.empty()) {
    throw ToolError(backup.string() + ": holds no " + lacking + ", which the shop has" +
                    std::string(kNothingChanged));
  }
}

// Refuses a backup that would make this folder another till: the head
// office would take its sales for that till's. A TILL.REC of the shop's
// that does not decode names no till to keep.
void RequireSameTill(const std::vector<Held>& held, int shop_folder,
                     const std::filesystem::path& shop, const std::filesystem::path& backup) {
  const std::string name(kTillFile.name);
  const auto theirs = std::ranges::find(held, name, &Held::name);
  if (theirs == held.end()) return;
  StoredFile own;
  try {
    own = ReadStoredFile(shop_folder, name);
  } catch (const ToolError& failure) {
    throw ToolError(Shown(shop, failure.what()) + std::string(kNothingChanged));
  }
  const std::optional<TillIdentity> ours =
      own.present ? DecodeTillIdentity(own.bytes) : std::nullopt;
  if (!ours) return;
  const std::optional<TillIdentity> other = DecodeTillIdentity(theirs->file.bytes);
  if (other == ours) return;
  const std::string what =
      other ? "is another till's, \"" + other->name + "\"," : "does not decode,";
  throw ToolError(backup.string() + ": its " + name + " " + what + " and this folder is till \"" +
                  ours->name + "\"" + std::string(kNothingChanged) +
                  " (--other-till restores it all the same)");
}

std::size_t ShopOrder(const std::string& name) {
  std::size_t i = 0;
  while (i < kShopFiles.size() && kShopFiles[i].format->name != name) ++i;
  return i;
}

// The shop's own files that stay though the backup lacks them join the
// backup's as copies, so the replaced folder still holds all the shop had
// and restoring it gives that back. Their names, in the shop's order.
std::vector<std::string> KeepOwnFiles(std::vector<Held>& held,
                                      const std::vector<std::string>& present, int shop_folder,
                                      const std::filesystem::path& shop) {
  std::vector<std::string> kept;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    if (file.without_backup != WithoutBackup::kKept || !Contains(present, name) ||
        Contains(Names(held), name)) {
      continue;
    }
    try {
      held.push_back({name, ReadStoredFile(shop_folder, name)});
    } catch (const ToolError& failure) {
      throw ToolError(Shown(shop, failure.what()) + std::string(kNothingChanged));
    }
    kept.push_back(name);
  }
  std::ranges::sort(held, {}, [](const Held& file) { return ShopOrder(file.name); });
  return kept;
}

std::vector<std::string> Without(const std::vector<std::string>& names,
                                 const std::vector<std::string>& left_out) {
  std::vector<std::string> rest;
  for (const std::string& name : names) {
    if (!Contains(left_out, name)) rest.push_back(name);
  }
  return rest;
}

RestoreDone Finished(const std::filesystem::path& shop, const RestoreMarker& marker,
                     const std::vector<std::string>& kept) {
  RestoreDone done;
  done.restored = Without(marker.placed, kept);
  done.kept = kept;
  if (!Without(marker.moved, kept).empty()) {
    done.replaced_folder = shop / marker.replaced;
    done.replaced = Without(marker.moved, kept);
  }
  return done;
}

// The shop's own files a cut-off restore was keeping, read again wherever
// the run left them: moved aside, still in place, or their copies staged
// or placed (the same bytes everywhere).
std::vector<std::string> KeptCopies(std::vector<Held>& held, const RestoreMarker& marker,
                                    int shop_folder, int replaced_folder,
                                    const std::filesystem::path& shop) {
  std::vector<std::string> kept;
  const FileHandle staging = TryOpenFolderIn(shop_folder, marker.staging);
  for (const std::string& name : marker.placed) {
    if (Contains(Names(held), name) ||
        kShopFiles[ShopOrder(name)].without_backup != WithoutBackup::kKept) {
      continue;
    }
    for (const int folder : {replaced_folder, shop_folder, staging.get()}) {
      if (folder < 0) continue;
      StoredFile stored = ReadStoredFile(folder, name);
      if (!stored.present) continue;
      held.push_back({name, std::move(stored)});
      kept.push_back(name);
      break;
    }
    if (!Contains(kept, name)) throw ToolError(Shown(shop, name) + ": lost on the way");
  }
  std::ranges::sort(held, {}, [](const Held& file) { return ShopOrder(file.name); });
  return kept;
}

// With the note of a cut-off restore in the shop: finishes or undoes it, as
// `backup` is the one it names or its replaced folder.
RestoreDone GoOn(int shop_folder, const std::filesystem::path& shop, int backup_folder,
                 const std::filesystem::path& backup, const RestoreMarker& marker, Steps& steps) {
  const std::string notice = CutOffNotice(marker, shop);
  RestoreRun run(shop_folder, shop, marker, steps);
  const FileHandle replaced = TryOpenFolderIn(shop_folder, marker.replaced);
  const bool undoing = replaced.get() >= 0 && SameFile(replaced.get(), backup_folder);
  const FileHandle named(::open(marker.backup.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!undoing && (named.get() < 0 || !SameFile(named.get(), backup_folder))) {
    throw ToolError(notice);
  }
  try {
    if (undoing) {
      run.Undo();
      RestoreDone done;
      done.restored = marker.moved;
      done.undone = marker.backup;
      return done;
    }
    std::vector<Held> held = ReadBackup(backup_folder, backup);
    const std::vector<std::string> kept =
        KeptCopies(held, marker, shop_folder, replaced.get(), shop);
    if (Names(held) != marker.placed) {
      throw ToolError(backup.string() + ": holds other record files than when it began");
    }
    run.Finish(held);
    return Finished(shop, marker, kept);
  } catch (const std::exception& failure) {
    throw ToolError(failure.what() + std::string("; ") + notice);
  }
}

// What a restore puts in place, and the note it keeps while it does.
struct RestorePlan {
  std::vector<Held> held;
  std::vector<std::string> kept;  // of `held`, the shop's own
  RestoreMarker marker;           // its folders named once they are made
};

// Refuses a cut-off backup, one that is not whole, one lacking a file the
// shop has, another till's unless `other_till` takes it, and one the note
// cannot name; nothing has changed yet.
RestorePlan PlanRestore(int shop_folder, const std::filesystem::path& shop, int backup_folder,
                        const std::filesystem::path& backup, OtherTill other_till) {
  if (LastName(backup).starts_with(std::string(kPartialPrefix) + "tillbok-")) {
    throw ToolError(backup.string() + ": a backup cut off before it was whole" +
                    std::string(kNothingChanged));
  }
  std::vector<Held> held = ReadBackup(backup_folder, backup);
  std::vector<std::string> present = PresentFiles(shop_folder, shop);
  std::vector<std::string> kept;
  // A replaced folder of this shop is what the shop was: given back exactly.
  if (!IsReplacedFolderOf(backup_folder, backup, shop_folder)) {
    RequireEveryFile(held, present, backup);
    if (other_till == OtherTill::kRefused) RequireSameTill(held, shop_folder, shop, backup);
    kept = KeepOwnFiles(held, present, shop_folder, shop);
  }
  std::error_code error;
  const std::filesystem::path named = std::filesystem::absolute(backup, error);
  if (error || named.string().find('\n') != std::string::npos) {
    throw ToolError(backup.string() + ": cannot be named in the restore's note" +
                    std::string(kNothingChanged));
  }
  std::vector<std::string> placed = Names(held);
  return {std::move(held), std::move(kept), {named, "", "", std::move(present), std::move(placed)}};
}

// Makes the copies whole beside the shop's files, and the folder the shop's
// own go to, then writes the note saying what goes where: from here the
// files change places only by renaming. A failure takes away what it made.
void StageRestore(int shop_folder, const std::filesystem::path& shop, const std::string& stamp,
                  RestorePlan& plan, Steps& steps) {
  try {
    NewFolder staging = MakeFolder(shop_folder, shop, "restoring-" + stamp);
    Cleanup staged(shop_folder, staging.name, staging.handle.get());
    for (const Held& file : plan.held) {
      const std::string shown = Shown(shop / staging.name, file.name);
      staged.Add(file.name);
      steps.Next(shown);
      WriteCopy(staging.handle.get(), file.name, file.file.bytes, kOwnerOnlyFile, shown);
      CheckCopy(staging.handle.get(), file.name, file.file.bytes, kOwnerOnlyFile, shown);
    }
    FlushToDisk(staging.handle.get(), staging.name);
    NewFolder replaced = MakeFolder(shop_folder, shop, std::string(kReplacedPrefix) + stamp);
    Cleanup made(shop_folder, replaced.name, replaced.handle.get());
    FlushToDisk(shop_folder, shop.string());
    plan.marker.staging = staging.name;
    plan.marker.replaced = replaced.name;
    steps.Next(Shown(shop, kRestoreMarkerName));
    WriteRestoreMarker(shop, plan.marker);
    staged.Dismiss();
    made.Dismiss();
  } catch (const ToolError& failure) {
    throw ToolError(failure.what() + std::string(kNothingChanged));
  }
}

// Renames the staged files in and the shop's own aside. A failure is undone
// by the note's own undoing; when that fails too the note stays, naming
// the ways out.
RestoreDone SwapIn(int shop_folder, const std::filesystem::path& shop, const RestorePlan& plan,
                   Steps& steps) {
  RestoreRun run(shop_folder, shop, plan.marker, steps);
  std::string failure;
  try {
    run.Finish(plan.held);
    return Finished(shop, plan.marker, plan.kept);
  } catch (const std::exception& cut) {
    failure = cut.what();
  }
  try {
    run.Undo();
  } catch (const std::exception&) {
    throw ToolError(failure + "; " + CutOffNotice(plan.marker, shop));
  }
  throw ToolError(failure + std::string(kNothingChanged));
}

}  // namespace

BackupDone BackUp(const std::filesystem::path& shop, const std::filesystem::path& into,
                  std::chrono::system_clock::time_point now, const StepFault& fault) {
  Steps steps(fault);
  const FolderLock lock = LockShop(shop, FolderUse::kBackup);
  const FileHandle shop_folder = OpenFolder(shop, true);
  struct Source {
    std::string name;
    FileHandle file;
    mode_t mode;
    FileContent content;  // as copied
  };
  std::vector<Source> sources;
  for (const ShopFile& file : kShopFiles) {
    const std::string name(file.format->name);
    FileHandle source = OpenStoredFile(shop_folder.get(), name);
    if (source.get() < 0) continue;
    struct stat status;
    if (::fstat(source.get(), &status) != 0) ThrowError(name, errno);
    sources.push_back({name, std::move(source), status.st_mode & 0777, {}});
  }
  if (sources.empty()) throw ToolError("no record files in this folder: nothing to back up");

  const FileHandle target = OpenFolder(into, true);
  const std::string name = "tillbok-" + Stamp(now);
  NewFolder backup = MakeFolder(target.get(), into, std::string(kPartialPrefix) + name);
  const std::filesystem::path partial_path = into / backup.name;
  Cleanup cleanup(target.get(), backup.name, backup.handle.get());
  BackupDone done;
  for (Source& source : sources) {
    const std::string shown = Shown(partial_path, source.name);
    cleanup.Add(source.name);
    steps.Next(shown);
    source.content = CopyFile(source.file.get(), source.name, backup.handle.get(), source.name,
                              source.mode, shown);
    done.files.push_back(source.name);
  }
  FlushToDisk(backup.handle.get(), partial_path.string());
  for (const Source& source : sources) {
    const std::string shown = Shown(partial_path, source.name);
    const FileHandle copy = OpenStoredFile(backup.handle.get(), source.name);
    struct stat status;
    if (copy.get() < 0 || ContentOf(copy.get(), shown) != source.content) {
      throw ToolError(shown + ": reads back different");
    }
    if (::fstat(copy.get(), &status) != 0) ThrowError(shown, errno);
    if ((status.st_mode & 07777) != source.mode) {
      throw ToolError(shown + ": its mode reads back different");
    }
    // Read again by its name: the file there now, which a rename may have
    // replaced.
    const FileHandle again = OpenStoredFile(shop_folder.get(), source.name);
    if (again.get() < 0 || ContentOf(again.get(), source.name) != source.content) {
      throw ToolError(source.name + ": changed while it was copied");
    }
  }

  // Whole and on disk: now it may look like a backup.
  steps.Next(Shown(into, name));
  const std::string final_name = RenameToFreeName(target.get(), backup.name, name, into);
  cleanup.Renamed(final_name);
  done.folder = into / final_name;
  FlushToDisk(target.get(), into.string());
  cleanup.Dismiss();
  return done;
}

RestoreDone Restore(const std::filesystem::path& shop, const std::filesystem::path& backup,
                    std::chrono::system_clock::time_point now, const StepFault& fault,
                    OtherTill other_till) {
  Steps steps(fault);
  const FolderLock lock = LockShop(shop, FolderUse::kRestore);
  const FileHandle shop_folder = OpenFolder(shop, true);
  const FileHandle backup_folder = OpenFolder(backup, false);
  if (const std::optional<RestoreMarker> marker = ReadRestoreMarker(shop_folder.get())) {
    return GoOn(shop_folder.get(), shop, backup_folder.get(), backup, *marker, steps);
  }
  RestorePlan plan = PlanRestore(shop_folder.get(), shop, backup_folder.get(), backup, other_till);
  StageRestore(shop_folder.get(), shop, Stamp(now), plan, steps);
  return SwapIn(shop_folder.get(), shop, plan, steps);
}

}  // namespace tillbok
