// Backups and restores cut off at every step, by a failing step and by
// SIGKILL: the shop holds its old set, the new one, or the restore's note,
// which every word refuses on and the commands it names mend.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "owner/backup.h"
#include "platform/folder_lock.h"
#include "store/file_access.h"
#include "store/printer_setting.h"
#include "store/restore_marker.h"
#include "store/shop_files.h"
#include "store/till_identity.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

using Snapshot = std::map<std::string, std::string>;

// The record files of a folder, by name: mode and bytes.
Snapshot RecordFiles(const fs::path& folder) {
  Snapshot files;
  for (const auto& [name, content] : FolderSnapshot(folder)) {
    if (IsRecordFileName(name)) files[name] = content;
  }
  return files;
}

// A fault that fails the steps numbered in `failing` and counts them all.
StepFault FailingAt(std::set<int> failing, int& steps) {
  return [failing, &steps](int step) {
    steps = step;
    return failing.contains(step) ? EIO : 0;
  };
}

enum class Ending { kKilled, kDone, kFailed };

// Runs `job` in a child that kills itself with SIGKILL before step `k`.
Ending KilledBeforeStep(int k, const std::function<void(const StepFault&)>& job) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      job([k](int step) {
        if (step == k) ::raise(SIGKILL);
        return 0;
      });
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ending::kKilled;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ending::kDone : Ending::kFailed;
}

// The words of each `tillbok ...` command quoted in backquotes in `notice`,
// read as the shell reads them (plain words and '...' quotes).
std::vector<std::vector<std::string>> NamedCommands(const std::string& notice) {
  std::vector<std::vector<std::string>> commands;
  for (std::size_t open = notice.find('`'); open != std::string::npos;) {
    const std::size_t close = notice.find('`', open + 1);
    std::vector<std::string> words{""};
    bool quoted = false;
    for (std::size_t i = open + 1; i < close; ++i) {
      const char c = notice[i];
      if (c == '\'') {
        quoted = !quoted;
      } else if (c == '\\' && !quoted) {
        words.back() += notice[++i];
      } else if (c == ' ' && !quoted) {
        words.emplace_back();
      } else {
        words.back() += c;
      }
    }
    commands.push_back(words);
    open = notice.find('`', close + 1);
  }
  return commands;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// A shop that went on after its backup: another tax rate, a fourth sale, a
// name searched (the backup has no TEMP.REC), its company name gone, and a
// till's identity and a printer set, which the shop keeps; so each set has
// a file the other lacks. The backup's folder name needs quoting for the
// shell.
struct CutOffTest : testing::Test {
  CutOffTest() {
    WriteAgreeingShop(shop.path());
    const fs::path into = backups.path() / "usb stick's";
    fs::create_directory(into);
    backup = BackUp(shop.path(), into, {}).folder;
    fs::remove(backup / "TEMP.REC");
    new_set = RecordFiles(backup);
    const std::string sales = ReadBytes(shop.path() / "SALES.REC");
    WriteBytes(shop.path() / "SALES.REC", sales + sales.substr(0, 647));
    WriteBytes(shop.path() / "TAX.REC", std::string(8, '\x11'));
    fs::remove(shop.path() / "CONAME.REC");
    WriteBytes(shop.path() / "TILL.REC", EncodeTillIdentity({"Front", std::string(32, 'a'), {}}));
    WriteBytes(shop.path() / "PRINTER.REC", EncodePrinterSetting({PrinterKind::kEscPos, 42, true}));
    for (const char* kept : {"TILL.REC", "PRINTER.REC"}) {
      ::chmod((shop.path() / kept).c_str(), 0600);
      new_set[kept] = RecordFiles(shop.path())[kept];
    }
    before = FolderSnapshot(shop.path());
    old_set = RecordFiles(shop.path());
  }

  // A copy of the shop as the test began, in `trial`.
  fs::path Trial(const TempDir& trial) const {
    const fs::path copy = trial.path() / "shop";
    CopyFolder(shop.path(), copy);
    return copy;
  }

  // `folder` after a restore was cut off: the old set, the new set, or the
  // note, on which every other word refuses and both commands it names mend
  // the shop (tried on a copy each).
  void ExpectOldNewOrMended(const fs::path& folder, const std::string& what) {
    const std::optional<std::string> notice = CutOffRestore(folder);
    if (!notice) {
      const Snapshot files = RecordFiles(folder);
      EXPECT_TRUE(files == old_set || files == new_set) << what;
      return;
    }
    const auto cut_off = FolderSnapshot(folder);
    for (const std::vector<std::string>& words : {std::vector<std::string>{"check"},
                                                  {"export"},
                                                  {"backup", backups.path().string()},
                                                  {"restore", shop.path().string()}}) {
      const CommandResult refused = RunWords(words, folder);
      EXPECT_EQ(refused.status, 1) << what << ": " << words[0];
      const std::string err = Unwrapped(refused.err);
      EXPECT_EQ(err, "tillbok " + words[0] + ": " + *notice + "\n") << what;
      EXPECT_EQ(FolderSnapshot(folder), cut_off) << what << ": " << words[0] << " changed it";
    }

    const std::vector<std::vector<std::string>> commands = NamedCommands(*notice);
    ASSERT_EQ(commands.size(), 2u) << *notice;
    ASSERT_EQ(commands[0].size(), 3u) << *notice;
    EXPECT_EQ(commands[0][2], backup.string()) << *notice;
    TempDir other;
    const fs::path finished = other.path() / "shop";
    CopyFolder(folder, finished);
    const auto finish = std::vector<std::string>(commands[0].begin() + 1, commands[0].end());
    const CommandResult done = RunWords(finish, finished);
    EXPECT_EQ(done.status, 0) << what << ": " << done.err;
    EXPECT_EQ(RecordFiles(finished), new_set) << what;
    EXPECT_FALSE(CutOffRestore(finished)) << what;
    EXPECT_EQ(RunWords({"check"}, finished).out, "all files agree\n") << what;

    // The command to go back names the replaced folder of this shop folder.
    ASSERT_EQ(commands[1].size(), 3u) << *notice;
    const fs::path replaced = fs::path(commands[1][2]);
    EXPECT_EQ(replaced.parent_path(), folder) << *notice;
    const CommandResult undone = RunWords({"restore", replaced.string()}, folder);
    EXPECT_EQ(undone.status, 0) << what << ": " << undone.err;
    EXPECT_EQ(FolderSnapshot(folder), before) << what << ": not as it was";
  }

  TempDir shop;
  TempDir backups;
  fs::path backup;
  Snapshot before;
  Snapshot old_set;
  Snapshot new_set;
};

TEST_F(CutOffTest, RestoreFailingAtAnyStepPutsTheShopBack) {
  int steps = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "never done";
    TempDir trial;
    const fs::path folder = Trial(trial);
    try {
      Restore(folder, backup, {}, FailingAt({k}, steps));
    } catch (const ToolError& failure) {
      EXPECT_TRUE(
          std::string_view(failure.what()).ends_with(": Input/output error; nothing was changed"))
          << "step " << k << ": " << failure.what();
      EXPECT_EQ(FolderSnapshot(folder), before) << "step " << k;
      continue;
    }
    EXPECT_LT(steps, k) << "step " << k << " failed, yet the restore went on";
    EXPECT_EQ(RecordFiles(folder), new_set);
    break;
  }
}

TEST_F(CutOffTest, RestoreWhoseUndoingFailsTooLeavesItsNoteAndTheWaysOut) {
  int steps = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "never done";
    TempDir trial;
    const fs::path folder = Trial(trial);
    try {
      Restore(folder, backup, {}, FailingAt({k, k + 1}, steps));
    } catch (const ToolError& failure) {
      const std::optional<std::string> notice = CutOffRestore(folder);
      if (notice) {
        EXPECT_TRUE(std::string_view(failure.what()).ends_with("; " + *notice)) << failure.what();
      }
      ExpectOldNewOrMended(folder, "failing at " + std::to_string(k) + " and the next");
      continue;
    }
    EXPECT_EQ(RecordFiles(folder), new_set);
    break;
  }
}

TEST_F(CutOffTest, RestoreKilledAtAnyStepIsOldNewOrRefusedAndMended) {
  int cut_off = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "never done";
    TempDir trial;
    const fs::path folder = Trial(trial);
    const Ending ending =
        KilledBeforeStep(k, [&](const StepFault& fault) { Restore(folder, backup, {}, fault); });
    ASSERT_NE(ending, Ending::kFailed) << "step " << k;
    cut_off += CutOffRestore(folder).has_value();
    ExpectOldNewOrMended(folder, "killed before step " + std::to_string(k));
    if (ending == Ending::kDone) break;
  }
  EXPECT_GT(cut_off, 10) << "a cut between each rename leaves the note";
}

TEST_F(CutOffTest, AWordRefusesWhileARestoreIsAtWorkAndTheNoteMustMakeSense) {
  TempDir trial;
  const fs::path folder = Trial(trial);
  WriteBytes(folder / "restore-under-way", "tillbok restore\nbackup relative/path\n");
  const std::optional<std::string> unreadable = CutOffRestore(folder);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(*unreadable,
            "a restore was cut off in this folder, and its note cannot be read: "
            "restore-under-way: makes no sense (no replaced line)");
  const CommandResult refused = RunWords({"export"}, folder);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(Unwrapped(refused.err), "tillbok export: " + *unreadable + "\n");

  // The note of a restore still at work, which holds the folder's lock.
  const std::optional<FolderLock> restoring = FolderLock::Take(folder, FolderUse::kRestore);
  ASSERT_TRUE(restoring);
  const CommandResult busy = RunWords({"check"}, folder);
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(Unwrapped(busy.err),
            "tillbok check: a restore is under way in this folder: try again once it has ended\n");
}

// The shop's files and a folder for backups.
struct BackupCutOffTest : testing::Test {
  BackupCutOffTest() { WriteAgreeingShop(shop.path()); }

  // A backup folder left in `backups.path()` must not restore.
  void ExpectNothingRestorable(const std::string& what) {
    for (const auto& entry : fs::directory_iterator(backups.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("tillbok-")) << what << ": " << name << " looks whole";
      const auto shop_before = FolderSnapshot(shop.path());
      const CommandResult refused = RunWords({"restore", entry.path().string()}, shop.path());
      EXPECT_EQ(refused.status, 1) << what;
      EXPECT_EQ(Unwrapped(refused.err),
                "tillbok restore: " + entry.path().string() +
                    ": a backup cut off before it was whole; nothing was changed\n")
          << what;
      EXPECT_EQ(FolderSnapshot(shop.path()), shop_before) << what;
    }
  }

  TempDir shop;
  TempDir backups;
};

TEST_F(BackupCutOffTest, FailingAtAnyStepLeavesNoFolder) {
  int steps = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "never done";
    try {
      BackUp(shop.path(), backups.path(), {}, FailingAt({k}, steps));
    } catch (const ToolError& failure) {
      EXPECT_TRUE(std::string_view(failure.what()).ends_with(": Input/output error"))
          << failure.what();
      EXPECT_TRUE(fs::is_empty(backups.path())) << "step " << k;
      continue;
    }
    EXPECT_LT(steps, k);
    break;
  }
}

TEST_F(BackupCutOffTest, KilledAtAnyStepLeavesNothingThatLooksWhole) {
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "never done";
    const Ending ending = KilledBeforeStep(
        k, [&](const StepFault& fault) { BackUp(shop.path(), backups.path(), {}, fault); });
    ASSERT_NE(ending, Ending::kFailed) << "step " << k;
    if (ending == Ending::kDone) break;
    ExpectNothingRestorable("killed before step " + std::to_string(k));
    for (const auto& entry : fs::directory_iterator(backups.path())) fs::remove_all(entry);
  }
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(backups.path())) made.push_back(entry.path());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].filename().string().starts_with("tillbok-")) << made[0];
  EXPECT_EQ(FolderSnapshot(made[0]), FolderSnapshot(shop.path()));
}

}  // namespace
}  // namespace tillbok
