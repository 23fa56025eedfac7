#include "owner/shop_leftovers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/file_access.h"
#include "store/shop_files.h"

namespace tillbok {

namespace {

constexpr std::size_t kCompareBlock = 64 * 1024;

struct Entry {
  std::string name;
  mode_t type;  // S_IFREG, S_IFDIR ...; a link is never followed
};

// The entries of an open folder but "." and "..", by name.
std::vector<Entry> EntriesOf(int folder, std::string_view shown) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowError(shown, errno);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    ThrowError(shown, error);
  }
  std::vector<Entry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      ThrowError(std::string(shown) + "/" + name, errno);
    }
    entries.push_back({name, status.st_mode & S_IFMT});
    errno = 0;
  }
  if (errno != 0) ThrowError(shown, errno);
  std::ranges::sort(entries, {}, &Entry::name);
  return entries;
}

// What follows a folder's prefix when the words named it: Stamp's digits
// and dashes (2026-12-23-181500, perhaps -2).
bool IsStamp(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

bool IsExportName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

// The file ReplacingFile was writing in the place of: ".DAYTOTAL.REC.123"
// is DAYTOTAL.REC's. Empty for any other name.
std::string_view ReplacedBy(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (!name.starts_with('.') || dot == std::string_view::npos || dot < 2) return {};
  const std::string_view digits = name.substr(dot + 1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  const std::string_view target = name.substr(1, dot - 1);
  return IsRecordFileName(target) || IsExportName(target) ? target : std::string_view{};
}

// Whether the first `length` bytes of the two open files are the same.
bool SameStart(int a, int b, off_t length, std::string_view shown_a, std::string_view shown_b) {
  const auto one = std::make_unique_for_overwrite<char[]>(kCompareBlock);
  const auto two = std::make_unique_for_overwrite<char[]>(kCompareBlock);
  for (off_t at = 0; at < length;) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(kCompareBlock, length - at));
    const std::size_t got = ReadAt(a, one.get(), want, at, shown_a);
    if (got == 0 || ReadAt(b, two.get(), got, at, shown_b) != got) return false;
    if (!std::equal(one.get(), one.get() + got, two.get())) return false;
    at += static_cast<off_t>(got);
  }
  return true;
}

// The files of a repaired-... folder that its repair cut short, when that is
// what it is: each of its files the start of the shop's own, and one of them
// shorter and still to be mended. Empty otherwise.
std::vector<std::string> CutCopies(int shop_folder, int kept, const std::string& folder,
                                   const std::vector<Entry>& files,
                                   const std::vector<std::string_view>& disagreeing) {
  std::vector<std::string> cut;
  for (const Entry& file : files) {
    if (file.type != S_IFREG || !IsRecordFileName(file.name)) return {};
    const std::string shown = folder + "/" + file.name;
    const FileHandle copy = OpenStoredFile(kept, file.name);
    const FileHandle own = OpenStoredFile(shop_folder, file.name);
    if (copy.get() < 0 || own.get() < 0) return {};
    const off_t copy_size = FileSize(copy.get(), shown);
    const off_t own_size = FileSize(own.get(), file.name);
    if (copy_size > own_size || !SameStart(copy.get(), own.get(), copy_size, shown, file.name)) {
      return {};
    }
    if (copy_size < own_size && std::ranges::find(disagreeing, file.name) != disagreeing.end()) {
      cut.push_back(file.name);
    }
  }
  return cut;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// What a folder of `entry`'s name left by a word cut off is, and what to do;
// empty for any other folder.
std::string FolderLeftover(int shop_folder, const Entry& entry,
                           const std::vector<std::string_view>& disagreeing) {
  const std::string& name = entry.name;
  const auto stamped = [&](std::string_view prefix) {
    return name.starts_with(prefix) && IsStamp(std::string_view(name).substr(prefix.size()));
  };
  const std::string shown = name + "/: ";
  if (stamped("partial-tillbok-")) {
    return shown + "a backup cut off before it was whole: delete it and back up again";
  }
  if (stamped("repairing-")) {
    return shown + "left by a repair cut off before it changed any file: delete it";
  }
  const bool repaired = stamped("repaired-");
  const bool restoring = stamped("restoring-");
  const bool replaced = stamped("replaced-");
  if (!repaired && !restoring && !replaced) return {};

  const FileHandle folder = TryOpenFolderIn(shop_folder, name);
  if (folder.get() < 0) ThrowError(name, errno);
  const std::vector<Entry> files = EntriesOf(folder.get(), name);
  if (restoring) {
    return shown + "left by a restore cut off before it changed any file" +
           (files.empty() ? std::string()
                          : "; it holds copies of the backup's files, card details among them") +
           ": delete it";
  }
  if (files.empty()) {
    return shown +
           (repaired ? "empty, left by a repair cut off before it kept any file"
                     : "empty, so it undoes no restore (one cut off left it)") +
           ": delete it";
  }
  if (replaced) return {};
  const std::vector<std::string> cut =
      CutCopies(shop_folder, folder.get(), name, files, disagreeing);
  if (cut.empty()) return {};
  return shown + "a repair cut off while it kept " + Listed(cut) +
         " here left only part of it and changed no file: delete it";
}

}  // namespace

std::vector<std::string> FindLeftovers(int shop_folder,
                                       const std::vector<std::string_view>& disagreeing) {
  std::vector<std::string> found;
  for (const Entry& entry : EntriesOf(shop_folder, ".")) {
    if (entry.type == S_IFREG) {
      const std::string_view target = ReplacedBy(entry.name);
      if (target.empty()) continue;
      found.push_back(entry.name + ": a part-written " + std::string(target) +
                      ", left by a word cut off before it was whole (" + std::string(target) +
                      " itself is as it was): delete it");
    } else if (entry.type == S_IFDIR) {
      // One that cannot be read says why, and the others are still told.
      try {
        std::string line = FolderLeftover(shop_folder, entry, disagreeing);
        if (!line.empty()) found.push_back(std::move(line));
      } catch (const ToolError& failure) {
        found.push_back(failure.what());
      }
    }
  }
  return found;
}

}  // namespace tillbok
