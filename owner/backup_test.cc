/*
 * Runs backups and restores on shops in temporary folders and checks exit status, messages, and
 * the bytes and modes left on disk. Many tests go through RunWords, as a typed command would;
 * others call BackUp or Restore directly, to fix the time, pass a StepFault or get the folder that
 * was made. The usual path is to prepare the shop, take a FolderSnapshot, run, and compare a
 * second snapshot, so any change made during set-up has to come before the first one. A time of {}
 * is the clock's epoch, which gives a fixed stamp. Most messages are compared in full, so
 * rewording one in the tool means changing it here too.
 */
#include "owner/backup.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "store/file_access.h"
#include "store/printer_setting.h"
#include "store/shop_lock.h"
#include "store/till_identity.h"
#include "tests/child_process.h"
#include "tests/flush_watch.h"
#include "tests/owner_shop_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
  // lstat reports on a link itself and not on its target. The mask keeps the permission bits with
  // set-uid, set-gid and sticky, and drops the file type. A path that can't be read gives 0, which
  // no check for 0700 can mistake for a match.
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The one folder in `folder`, or an empty path.
fs::path OnlyFolderIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
  // Entries of every kind count, so a leftover partial folder beside a finished backup gives the
  // empty path, just as no entry at all does. Callers use this to prove that nothing else was
  // left.
  return found.size() == 1 ? found[0] : fs::path();
}

// A shop and a folder for its backups.
struct BackupTest : testing::Test {
  // gtest builds a new fixture for each test, so each one starts with a freshly written shop and
  // an empty folder for backups. Both folders exist before this body runs, because members are
  // constructed first.
  BackupTest() { WriteAgreeingShop(shop.path()); }
  TempDir shop;
  TempDir backups;
};

TEST_F(BackupTest, CopiesArePresentFilesByteForByteWithTheirModes) {
  // A record file that is absent must be passed over, not reported as an error, and must not be
  // named in the output.
  fs::remove(shop.path() / "TEMP.REC");  // never searched yet
  ::chmod((shop.path() / "TAX.REC").c_str(), 0640);
  ::chmod((shop.path() / "CONAME.REC").c_str(), 0400);
  WriteBytes(shop.path() / "LPT1", "printed lines\r\n");
  // Taken after the mode changes above, so the modes 0640 and 0400 are part of what the backup has
  // to reproduce.
  const auto shop_before = FolderSnapshot(shop.path());

  const CommandResult result = RunWords({"backup", backups.path().string()}, shop.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const fs::path backup = OnlyFolderIn(backups.path());
  ASSERT_FALSE(backup.empty());
  // regex_match has to match the whole name, so a suffix such as "-2" would fail here. None is
  // expected, as the folder for backups started empty.
  EXPECT_TRUE(std::regex_match(backup.filename().string(),
                               std::regex(R"(tillbok-\d{4}-\d{2}-\d{2}-\d{6})")))
      << backup;
  EXPECT_EQ(Mode(backup), 0700u);
  EXPECT_EQ(Unwrapped(result.out),
            "backed up SALES.REC, DAYTOTAL.REC, EXEMPT1.REC, LASTDOLL.REC, TAX.REC, "
            "CONAME.REC to " +
                backup.string() + "\n");

  auto expected = shop_before;
  expected.erase("LPT1");  // not a record file
  EXPECT_EQ(FolderSnapshot(backup), expected);
  // The backup may leave nothing behind in the shop either: no extra file, and no changed mode or
  // byte.
  EXPECT_EQ(FolderSnapshot(shop.path()), shop_before);
}

TEST_F(BackupTest, TwoInOneSecondGetTwoFolders) {
  // One time point serves both calls, so they ask for the same folder name whatever the clock does
  // between them. The second must step aside to a name ending in "-2" and leave the first as it
  // is.
  const auto now = std::chrono::system_clock::now();
  const BackupDone first = BackUp(shop.path(), backups.path(), now);
  const BackupDone second = BackUp(shop.path(), backups.path(), now);
  EXPECT_EQ(second.folder.string(), first.folder.string() + "-2");
  EXPECT_EQ(FolderSnapshot(second.folder), FolderSnapshot(first.folder));
}

// A file's first kilobyte.
std::string FirstBytes(const fs::path& path) {
  // Reads at most 1024 bytes, so it can be used on the 3 GiB file without loading it. The filler
  // is overwritten, and the resize cuts the string to what fread delivered, so a shorter file
  // gives a shorter string.
  std::string bytes(1024, 'x');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "<none>";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// The folder `backups` holds while a backup is under way, or an empty path.
fs::path PartialIn(const fs::path& backups) {
  for (const auto& entry : fs::directory_iterator(backups)) {
    // Directory order is unspecified, so this names a definite folder only while at most one
    // partial folder exists.
    if (entry.path().filename().string().starts_with("partial-")) return entry.path();
  }
  return {};
}

void FlipByte(const fs::path& file, std::size_t at) {
  std::string bytes = ReadBytes(file);
  // Flipping one bit always changes the byte and never the length, so only a comparison of
  // contents can notice it. `at` must lie inside the file, as the index is not checked.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  WriteBytes(file, bytes);
}

// The read-back compares every byte of each copy, and the shop's file
// again, against what was copied; either differing fails the backup,
// which leaves nothing.
TEST_F(BackupTest, ACopyThatReadsBackDifferentOrAFileChangedMeanwhileFails) {
  static const struct {
    const char* what;
    bool in_copy;  // else in the shop's file
    const char* message;
  } kCases[] = {
      {"a byte of the copy", true, "/SALES.REC: reads back different"},
      {"a byte of the shop's file", false, "SALES.REC: changed while it was copied"},
  };
  for (const auto& c : kCases) {
    // Each case gets its own shop, because the second one damages the shop's SALES.REC and would
    // spoil a shared shop for later cases.
    TempDir trial;
    WriteAgreeingShop(trial.path());
    const std::string sales = ReadBytes(trial.path() / "SALES.REC");
    fs::path partial;
    // Step 1 copies SALES.REC; step 7, TEMP.REC, the last.
    const StepFault tamper = [&](int step) {
      // The hook runs before its step, so at step 7 the copy of SALES.REC from step 1 already
      // exists and the final read-back is still to come. Returning 0 lets the step go ahead, so
      // the backup can fail only because of the changed byte.
      if (step != 7) return 0;
      partial = PartialIn(backups.path());
      // Offset 700 lies in the second 647-byte record, 53 bytes in, so a check of the first record
      // alone would miss the change.
      FlipByte(c.in_copy ? partial / "SALES.REC" : trial.path() / "SALES.REC", 700);
      return 0;
    };
    try {
      BackUp(trial.path(), backups.path(), {}, tamper);
      ADD_FAILURE() << c.what << ": the backup was taken";
    } catch (const ToolError& failure) {
      // The partial folder's path is known only once the hook has run, so the expected text is put
      // together here. For the copy it is that path followed by "/SALES.REC: reads back
      // different"; for the shop's file the message begins with the bare name.
      const std::string expected = (c.in_copy ? partial.string() : "") + c.message;
      EXPECT_EQ(failure.what(), expected) << c.what;
    }
    // An empty path would mean step 7 never ran or found no partial folder, and the case would
    // have tested nothing.
    EXPECT_FALSE(partial.empty()) << c.what;
    EXPECT_TRUE(fs::is_empty(backups.path())) << c.what;
    EXPECT_EQ(ReadBytes(trial.path() / "SALES.REC").size(), sales.size()) << c.what;
  }
}

// Each copy, the folder of copies and, after the last rename, the folder it
// is in reach the disk before the backup says it is done; a flush that
// fails leaves nothing behind.
TEST_F(BackupTest, AFlushThatFailsLeavesNoBackup) {
  // The three names follow the order of the work: a copied file, the folder of copies under its
  // partial name, then the folder that holds the backup. Stamp({}) matches the {} passed to BackUp
  // below, so the second name is exactly the one the backup will use.
  for (const std::string& failing : {std::string("SALES.REC"), "partial-tillbok-" + Stamp({}),
                                     backups.path().filename().string()}) {
    const FlushWatch flushes(failing);
    try {
      BackUp(shop.path(), backups.path(), {});
      ADD_FAILURE() << failing << ": the backup was taken";
    } catch (const ToolError& failure) {
      EXPECT_TRUE(std::string_view(failure.what()).ends_with(": Input/output error"))
          << failing << ": " << failure.what();
    }
    // In the last case the backup already carries its final name when the flush fails, so clearing
    // away only partial folders would not be enough.
    EXPECT_TRUE(fs::is_empty(backups.path())) << failing;
  }
}

// A file far bigger than memory (a DAYTOTAL.REC grown to 3 GiB of holes)
// is copied a block at a time, holes and all, and a restore refuses it by
// its size before reading it: neither runs out of memory.
TEST_F(BackupTest, AFileBiggerThanMemoryIsBackedUpAndRefusedByRestore) {
  constexpr std::uintmax_t kHuge = std::uintmax_t{3} << 30;
  // Growing the file adds a hole after the first 29-byte record, so it takes almost no disk space,
  // and its real record stays at the front to be compared later.
  fs::resize_file(shop.path() / "DAYTOTAL.REC", kHuge);
  // The memory limit set inside applies to the whole process and can't be raised again without
  // privilege, so the work runs in a child. Each early return gives a string unlike the expected
  // one, which shows where it stopped. AddressSanitizer reserves far more address space than such
  // a limit allows, so the limit is left out under it.
  const std::string result = InChild([&] {
#if !defined(__SANITIZE_ADDRESS__)
    // No more memory than the test has and 1 GiB: far less than the file.
    std::string status = ReadBytes("/proc/self/status");
    const std::size_t at = status.find("VmSize:");
    if (at == std::string::npos) return std::string("<no VmSize>");
    // VmSize is given in kB. stoull skips the blanks after the label and stops at the unit, and
    // the factor 1024 turns the figure into the bytes setrlimit expects.
    const rlim_t used = std::stoull(status.substr(at + 7)) * 1024;
    const struct rlimit limit { used + (rlim_t{1} << 30), used + (rlim_t{1} << 30) };
    // RLIMIT_AS limits address space, the same quantity VmSize measures, so mapping the whole 3
    // GiB file would fail as surely as reading it into a buffer.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("<no limit>");
#endif
    const CommandResult backup = RunWords({"backup", backups.path().string()}, shop.path());
    if (backup.status != 0) return backup.err;
    const fs::path folder = OnlyFolderIn(backups.path());
    const CommandResult restore = RunWords({"restore", folder.string()}, shop.path());
    return std::to_string(restore.status) + " " + Unwrapped(restore.err);
  });
  const fs::path folder = OnlyFolderIn(backups.path());
  // 3221225472 bytes hold 111076740 whole records of 29 bytes, which take 3221225460, and 12 bytes
  // are left over. The torn record is therefore number 111076741.
  EXPECT_EQ(result, "1 tillbok restore: " + folder.string() +
                        "/DAYTOTAL.REC: 3221225472 bytes: record 111076741 is torn, 12 of its 29 "
                        "bytes; nothing was changed\n");
  const fs::path copy = folder / "DAYTOTAL.REC";
  struct stat status;
  ASSERT_EQ(::stat(copy.c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uintmax_t>(status.st_size), kHuge);
  // st_blocks counts units of 512 bytes that are really allocated. Written out in full, the file
  // would need 6291456 of them; the limit here is 1 MiB in total.
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the holes were written out";
  EXPECT_EQ(FirstBytes(copy), FirstBytes(shop.path() / "DAYTOTAL.REC"));
  EXPECT_EQ(FirstBytes(copy).substr(0, 29),
            DayTotalsRecord(kAgreeingSalesTotal, 3, kAgreeingTaxTotal));
}

TEST_F(BackupTest, RefusedWhileARegisterRunsAndForALinkOrNothingToCopy) {
  static const struct {
    const char* what;
    void (*make)(const fs::path& shop);
    const char* message;
  } kCases[] = {
      {"a link in SALES.REC's place",
       [](const fs::path& shop) {
         // The real file stays in the shop under another name, so the link leads to good records.
         // The refusal must come from its being a link, not from a missing target.
         fs::rename(shop / "SALES.REC", shop / "elsewhere");
         fs::create_symlink("elsewhere", shop / "SALES.REC");
       },
       "tillbok backup: SALES.REC: a symbolic link, which is not followed\n"},
      {"no record files",
       [](const fs::path& shop) {
         for (const auto& entry : fs::directory_iterator(shop)) fs::remove(entry.path());
       },
       "tillbok backup: no record files in this folder: nothing to back up\n"},
  };
  for (const auto& c : kCases) {
    TempDir other_shop;
    WriteAgreeingShop(other_shop.path());
    c.make(other_shop.path());
    const CommandResult result = RunWords({"backup", backups.path().string()}, other_shop.path());
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, c.message) << c.what;
    EXPECT_TRUE(fs::is_empty(backups.path())) << c.what;
  }

  // Held to the end of the test, so the backup below meets a folder that is in use.
  const std::optional<FolderLock> register_running =
      FolderLock::Take(shop.path(), FolderUse::kRegister);
  ASSERT_TRUE(register_running.has_value());
  const CommandResult result = RunWords({"backup", backups.path().string()}, shop.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tillbok backup: a register is running in this folder: quit it first\n");
  EXPECT_TRUE(fs::is_empty(backups.path()));
}

// Each word that changes the shop's files names what holds the folder.
TEST_F(BackupTest, RefusedWhileAnythingHoldsTheFolderSayingWhat) {
  static const struct {
    FolderUse holder;
    const char* message;
  } kCases[] = {
      {FolderUse::kRegister, "a register is running in this folder: quit it first"},
      {FolderUse::kBackup, "a backup is running in this folder: try again once it has ended"},
      {FolderUse::kRestore, "a restore is running in this folder: try again once it has ended"},
      {FolderUse::kRepair, "a repair is running in this folder: try again once it has ended"},
  };
  // Made before any lock is held, since BackUp takes the folder's lock itself. The restore word
  // also needs a real backup to name, or it could fail for another reason.
  const fs::path backup = BackUp(shop.path(), backups.path(), {}).folder;
  WriteBytes(shop.path() / "EXEMPT1.REC", ExemptRecord(99));  // something to repair
  const auto before = FolderSnapshot(shop.path());
  for (const auto& c : kCases) {
    // Declared inside the loop, so each holder lets go before the next one takes the folder. Four
    // holders against three words make twelve refusals, including a backup refused because of a
    // backup.
    const std::optional<FolderLock> held = FolderLock::Take(shop.path(), c.holder);
    ASSERT_TRUE(held.has_value());
    for (const std::vector<std::string>& words : {std::vector<std::string>{"repair"},
                                                  {"backup", backups.path().string()},
                                                  {"restore", backup.string()}}) {
      const CommandResult result = RunWords(words, shop.path());
      EXPECT_EQ(result.status, 1) << words[0];
      EXPECT_EQ(Unwrapped(result.err), "tillbok " + words[0] + ": " + c.message + "\n") << words[0];
    }
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.message;
    // A second entry, partial or finished, would make OnlyFolderIn return an empty path and fail
    // this comparison.
    EXPECT_EQ(OnlyFolderIn(backups.path()), backup) << c.message;
  }
}

TEST_F(BackupTest, RestoreGivesTheBackupAndKeepsTheReplacedFilesBeside) {
  ::chmod((shop.path() / "TAX.REC").c_str(), 0640);
  const fs::path backup = BackUp(shop.path(), backups.path(), {}).folder;
  fs::remove(backup / "TEMP.REC");  // backed up before the first name search
  // The shop goes on: a sale more, a name searched, a link where a file was.
  const std::string sales = ReadBytes(shop.path() / "SALES.REC");
  // Appends a copy of the first 647-byte record, so the shop's file differs from the backup's but
  // is still a whole number of records.
  WriteBytes(shop.path() / "SALES.REC", sales + sales.substr(0, 647));
  WriteBytes(shop.path() / "TEMP.REC", std::string(20, 'T'));
  fs::remove(shop.path() / "CONAME.REC");
  // The target does not exist, so any step that followed the link would fail. Only moving the link
  // itself can succeed.
  fs::create_symlink("/nowhere", shop.path() / "CONAME.REC");
  WriteBytes(shop.path() / "LPT1", "printed\r\n");
  // Taken once the shop has moved on, as this is what the replaced folder must hold. LPT1 is taken
  // out because it is not a record file and has to stay where it is.
  auto replaced_files = FolderSnapshot(shop.path());
  const std::string printer = replaced_files["LPT1"];
  replaced_files.erase("LPT1");

  const CommandResult result = RunWords({"restore", backup.string()}, shop.path());
  ASSERT_EQ(result.status, 0) << result.err;

  std::map<std::string, std::string> restored;
  std::map<std::string, std::string> replaced;
  fs::path replaced_folder;
  // The snapshot also lists what is inside subfolders, with a slash in the name. A name without
  // the prefix belongs to the shop, the prefix without a slash is the replaced folder itself, and
  // "replaced-.../TAX.REC" is filed under "TAX.REC" to be compared with the old shop.
  for (const auto& [name, content] : FolderSnapshot(shop.path())) {
    if (!name.starts_with("replaced-")) {
      restored[name] = content;
    } else if (const std::size_t slash = name.find('/'); slash == std::string::npos) {
      replaced_folder = shop.path() / name;
      EXPECT_EQ(content, "folder, mode 0700");
    } else {
      replaced[name.substr(slash + 1)] = content;
    }
  }
  std::map<std::string, std::string> expected{{"LPT1", printer}};
  for (const char* name :
       {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC", "TAX.REC", "CONAME.REC"}) {
    // TAX.REC was 0640 in the shop when it was backed up, yet 0600 is expected: a restore sets the
    // mode itself and does not carry over the backup's.
    expected[name] = "mode 0600: " + ReadBytes(backup / name);
  }
  EXPECT_EQ(restored, expected) << "the backup's files, owner-only, and no TEMP.REC";
  // The moved files keep their old modes, TAX.REC its 0640, because the snapshots compare modes as
  // well as bytes.
  EXPECT_EQ(replaced, replaced_files) << "every record file moved aside, the link unfollowed";
  EXPECT_EQ(Unwrapped(result.out),
            "restored SALES.REC, DAYTOTAL.REC, EXEMPT1.REC, LASTDOLL.REC, TAX.REC, "
            "CONAME.REC from " +
                backup.string() +
                "\n"
                "the files they replaced, SALES.REC, DAYTOTAL.REC, EXEMPT1.REC, "
                "LASTDOLL.REC, TAX.REC, CONAME.REC, TEMP.REC, are in " +
                replaced_folder.string() + "\n");
}

// The till's identity and its printer are the folder's: a backup made
// before the first sync keeps them, and another till's is refused unless
// asked for, so the head office never takes one till's sales for another's.
TEST_F(BackupTest, RestoreKeepsTheFoldersTillAndPrinterAndRefusesAnotherTill) {
  const fs::path before_sync = BackUp(shop.path(), backups.path(), {}).folder;
  // The digit fills both the 32-character string and the key, so two calls with different names
  // and digits give identities that differ in every part set here.
  const auto till = [](const char* name, char digit) {
    TillIdentity identity{name, std::string(32, digit), {}};
    identity.key.fill(static_cast<unsigned char>(digit));
    return EncodeTillIdentity(identity);
  };
  for (const auto& [name, bytes] :
       {std::pair{"TILL.REC", till("Front", '1')},
        std::pair{"PRINTER.REC", EncodePrinterSetting({PrinterKind::kEscPos, 42, true})}}) {
    // These get mode 0600 because a restore writes its files with that mode, and the last
    // comparison of each case, after two restores, includes modes.
    WriteBytes(shop.path() / name, bytes);
    ::chmod((shop.path() / name).c_str(), 0600);
  }
  // `before_sync` holds neither of the two files and this backup holds both. The two variants
  // below are copies of it that differ only in TILL.REC, so a refusal can be due to that file
  // alone.
  const fs::path synced = BackUp(shop.path(), backups.path(), {}).folder;
  const fs::path other = backups.path() / "other";
  fs::copy(synced, other);
  WriteBytes(other / "TILL.REC", till("Back", '2'));
  const fs::path damaged = backups.path() / "damaged";
  fs::copy(synced, damaged);
  WriteBytes(damaged / "TILL.REC", std::string(128, 'x'));
  const auto shop_before = FolderSnapshot(shop.path());
  const std::string refused = "; nothing was changed (--other-till restores it all the same)\n";

  static const struct {
    const char* what;
    const fs::path* backup;
    bool other_till;
    const fs::path* till_from;  // whose TILL.REC the shop holds after; none: refused
    const char* kept;           // the line saying what stayed
    const char* message;        // after "tillbok restore: BACKUP: its TILL.REC "
  } kCases[] = {
      {"made before the first sync", &before_sync, false, nullptr,
       "kept the shop's own PRINTER.REC, TILL.REC, which the backup does not hold", ""},
      {"of the same till", &synced, false, nullptr, "", ""},
      {"of another till", &other, false, nullptr, "",
       "is another till's, \"Back\", and this folder is till \"Front\""},
      {"of another till, taken", &other, true, &other, "", ""},
      {"with a TILL.REC that does not decode", &damaged, false, nullptr, "",
       "does not decode, and this folder is till \"Front\""},
  };
  for (const auto& c : kCases) {
    TempDir trial;
    const fs::path folder = trial.path() / "shop";
    fs::copy(shop.path(), folder);
    std::vector<std::string> words{"restore", c.backup->string()};
    // The option goes between the word and the path, giving "restore --other-till BACKUP".
    if (c.other_till) words.insert(words.begin() + 1, "--other-till");
    const CommandResult result = RunWords(words, folder);
    // An empty message marks a case that must succeed. The refused ones end here, as they leave no
    // replaced folder to go back to.
    if (*c.message != '\0') {
      EXPECT_EQ(result.status, 1) << c.what;
      EXPECT_EQ(Unwrapped(result.err),
                "tillbok restore: " + c.backup->string() + ": its TILL.REC " + c.message + refused)
          << c.what;
      EXPECT_TRUE(FolderSnapshot(folder) == shop_before) << c.what << ": changed";
      continue;
    }
    ASSERT_EQ(result.status, 0) << c.what << ": " << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // The count must be 1 when a line is expected. With an empty `kept` it is the number of empty
    // lines in the output, which must be 0.
    EXPECT_EQ(std::ranges::count(lines, std::string(c.kept)), *c.kept != '\0') << result.out;
    // A null `till_from` stands for the shop's own TILL.REC. That covers both the backup that has
    // none and the one of the same till.
    const fs::path& till_from = c.till_from ? *c.till_from : shop.path();
    EXPECT_EQ(ReadBytes(folder / "TILL.REC"), ReadBytes(till_from / "TILL.REC")) << c.what;
    EXPECT_EQ(ReadBytes(folder / "PRINTER.REC"), ReadBytes(shop.path() / "PRINTER.REC")) << c.what;
    EXPECT_EQ(ReadBytes(folder / "SALES.REC"), ReadBytes(*c.backup / "SALES.REC")) << c.what;

    // Its replaced folder gives back exactly the folder as it was.
    fs::path replaced;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with("replaced-")) replaced = entry.path();
    }
    // No --other-till is given, even where the folder has just become till "Back" and the replaced
    // files are those of "Front". A folder's own replaced files must be accepted whatever till
    // they name.
    const CommandResult back = RunWords({"restore", replaced.string()}, folder);
    ASSERT_EQ(back.status, 0) << c.what << ": " << back.err;
    auto after = FolderSnapshot(folder);
    // Going back moves files aside as well, so every replaced folder is dropped, along with its
    // contents, before the comparison.
    std::erase_if(after, [](const auto& file) { return file.first.starts_with("replaced-"); });
    EXPECT_TRUE(after == shop_before) << c.what << ": not as it was";
  }
}

TEST_F(BackupTest, RestoreOfADamagedBackupChangesNothing) {
  static const struct {
    const char* what;
    void (*damage)(const fs::path& backup);
    const char* message;  // after "tillbok restore: BACKUP/"
  } kCases[] = {
      {"a torn SALES.REC",
       [](const fs::path& backup) {
         // 1000 bytes are one record of 647 and 353 bytes of a second, which are the figures in
         // the message.
         WriteBytes(backup / "SALES.REC", ReadBytes(backup / "SALES.REC").substr(0, 1000));
       },
       "SALES.REC: 1000 bytes: record 2 is torn, 353 of its 647 bytes; nothing was changed"},
      {"a DAYTOTAL.REC of two records",
       [](const fs::path& backup) {
         const std::string record = ReadBytes(backup / "DAYTOTAL.REC");
         // Twice 29 is 58 bytes, a whole number of records, so the torn-record check passes and
         // only the limit of one record can refuse it.
         WriteBytes(backup / "DAYTOTAL.REC", record + record);
       },
       "DAYTOTAL.REC: 58 bytes: 2 records, where the register keeps at most 1; nothing was "
       "changed"},
      {"a link in the backup",
       [](const fs::path& backup) {
         fs::remove(backup / "TAX.REC");
         // The target exists and can normally be read, so only the check for a link keeps its
         // contents out of the shop.
         fs::create_symlink("/etc/passwd", backup / "TAX.REC");
       },
       "TAX.REC: a symbolic link, which is not followed; nothing was changed"},
      {"an unreadable file",
       [](const fs::path& backup) { ::chmod((backup / "CONAME.REC").c_str(), 0); },
       "CONAME.REC: Permission denied; nothing was changed"},
  };
  for (const auto& c : kCases) {
    // Root reads a file of any mode.
    if (::geteuid() == 0 && std::string_view(c.what) == "an unreadable file") continue;
    TempDir into;
    // A new backup for each case, so the damage of one never hides that of the next.
    const fs::path backup = BackUp(shop.path(), into.path(), {}).folder;
    c.damage(backup);
    const auto before = FolderSnapshot(shop.path());
    const CommandResult result = RunWords({"restore", backup.string()}, shop.path());
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(Unwrapped(result.err), "tillbok restore: " + backup.string() + "/" + c.message + "\n")
        << c.what;
    // Equal snapshots also show that no replaced folder was made: the backup is checked before the
    // first file moves.
    EXPECT_EQ(FolderSnapshot(shop.path()), before) << c.what;
  }
}

TEST_F(BackupTest, RestoreRefusesABackupWithoutAFileTheShopHasYetGoesBackToLess) {
  const fs::path whole = BackUp(shop.path(), backups.path(), {}).folder;
  // The same time stamp as the first backup, but a folder of its own, so removing files here
  // leaves `whole` complete for the second half.
  const fs::path lacking = BackUp(shop.path(), backups.path(), {}).folder;
  fs::remove(lacking / "TAX.REC");
  fs::remove(lacking / "CONAME.REC");
  const auto before = FolderSnapshot(shop.path());
  const CommandResult refused = RunWords({"restore", lacking.string()}, shop.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(Unwrapped(refused.err),
            "tillbok restore: " + lacking.string() +
                ": holds no TAX.REC, CONAME.REC, which the shop has; nothing was "
                "changed\n");
  EXPECT_EQ(FolderSnapshot(shop.path()), before);

  // A shop before its first settings takes a whole backup, and its replaced
  // folder, lacking what the backup brought, takes it back as it was.
  TempDir fresh;
  // An empty file is zero whole records. It counts as present, so it is moved aside and must come
  // back empty.
  WriteBytes(fresh.path() / "SALES.REC", "");
  ::chmod((fresh.path() / "SALES.REC").c_str(), 0600);
  const auto fresh_before = FolderSnapshot(fresh.path());
  const RestoreDone done = Restore(fresh.path(), whole, {});
  ASSERT_FALSE(done.replaced_folder.empty());
  // The replaced folder holds only SALES.REC while the shop now has the backup's other files too.
  // From an ordinary backup that would be refused, as above; from the shop's own replaced folder
  // it goes through, and the files the backup brought must be gone afterwards.
  const CommandResult back = RunWords({"restore", done.replaced_folder.string()}, fresh.path());
  ASSERT_EQ(back.status, 0) << back.err;
  std::map<std::string, std::string> after;
  for (const auto& [name, content] : FolderSnapshot(fresh.path())) {
    if (!name.starts_with("replaced-")) after[name] = content;
  }
  EXPECT_EQ(after, fresh_before);
}

TEST_F(BackupTest, RestoreRefusedWhileARegisterRunsOrFromALinkedFolder) {
  const fs::path backup = BackUp(shop.path(), backups.path(), {}).folder;
  const fs::path linked = backups.path() / "latest";
  // A relative target is resolved from the folder the link is in, so "latest" leads to a complete
  // backup and the refusal can only be about the link.
  fs::create_directory_symlink(backup.filename(), linked);
  const auto before = FolderSnapshot(shop.path());
  {
    // The inner block ends this hold before the second restore, which must be refused because of
    // the link and not because of the lock.
    const std::optional<FolderLock> register_running =
        FolderLock::Take(shop.path(), FolderUse::kRegister);
    ASSERT_TRUE(register_running.has_value());
    const CommandResult result = RunWords({"restore", backup.string()}, shop.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tillbok restore: a register is running in this folder: quit it first\n");
  }
  const CommandResult result = RunWords({"restore", linked.string()}, shop.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Unwrapped(result.err),
            "tillbok restore: " + linked.string() + ": a symbolic link, which is not followed\n");
  EXPECT_EQ(FolderSnapshot(shop.path()), before);
}

}  // namespace
}  // namespace tillbok
