#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tillbok {

// Both take the shop folder's lock (FolderLock) for as long as they work and
// refuse with a ToolError naming what holds it (a register, a backup, a
// restore, a repair). Neither follows a link
// in the shop folder or the backup folder. Every file they write is flushed
// to disk, with its folder, and read back against what it should hold before
// they return; a failure throws ToolError.

// For tests: asked before each step that copies a file, renames one or
// writes or removes the restore's note, with the step's number from 1; a
// nonzero error number fails that step as the system call would.
using StepFault = std::function<int(int step)>;

struct BackupDone {
  std::filesystem::path folder;
  std::vector<std::string> files;
};

// Copies the record files of `shop` (those present, with their modes) into
// a new folder `into`/tillbok-YYYY-MM-DD-HHMMSS, mode 0700, named by `now`
// in local time, a block at a time whatever their size (CopyFile). A file
// of the shop's that changed while it was copied fails the backup. The copies are made in
// `into`/partial-tillbok-... and the folder gets its name only once every one is on disk and read
// back, so a backup cut off part-way never looks whole. One that fails is removed.
BackupDone BackUp(const std::filesystem::path& shop, const std::filesystem::path& into,
                  std::chrono::system_clock::time_point now, const StepFault& fault = {});

struct RestoreDone {
  std::vector<std::string> restored;
  // The shop's own files the backup lacks that stay as they were: its till
  // and its printer setting (WithoutBackup::kKept).
  std::vector<std::string> kept;
  // Where the record files that were in the shop folder went, and which they
  // were; no folder when there were none.
  std::filesystem::path replaced_folder;
  std::vector<std::string> replaced;
  // For the undoing of a cut-off restore: the backup it was from (and
  // `restored` the shop's own files, back in place).
  std::filesystem::path undone;
};

// Whether a restore may give the folder another till's identity.
enum class OtherTill { kRefused, kTaken };

// Puts the record files of `backup` in place of those in `shop`, mode 0600.
// First every file of the backup must be a whole number of records and
// readable, and the backup must hold every record file the shop has (a
// search's TEMP.REC, the till's TILL.REC and PRINTER.REC aside), or nothing
// changes; a partial-tillbok-... folder is refused, and so, unless
// `other_till` takes it, is a backup whose TILL.REC is not the shop's. The
// shop's own record files (all of them) move into a new folder
// replaced-YYYY-MM-DD-HHMMSS in `shop`; the shop ends up holding the
// backup's and copies of its own TILL.REC and PRINTER.REC where the backup
// has none. Restoring a replaced folder of this shop gives back exactly
// what it holds, no file kept and no till refused. From the first rename to the last
// the restore's note (restore_marker.h) is in the shop; a failure puts the
// shop's files back, or leaves the note when even that fails.
//
// With the note there, only two restores run: from the backup it names,
// which finishes that restore wherever it was cut off, or from its replaced
// folder, which undoes it. Anything else is refused with CutOffNotice.
RestoreDone Restore(const std::filesystem::path& shop, const std::filesystem::path& backup,
                    std::chrono::system_clock::time_point now, const StepFault& fault = {},
                    OtherTill other_till = OtherTill::kRefused);

}  // namespace tillbok
