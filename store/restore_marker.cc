/*
 * Keeps the note of a restore under way as six lines of text: a heading, then backup, replaced,
 * staging, moved and placed, each a key with its value after one blank. WriteRestoreMarker and
 * ReadRestoreMarker must agree on that order, since the reader takes the lines one by one and
 * refuses one that does not start with the key it expects. CutOffRestore ties the reading to the
 * wording: it opens the folder, reads the note and returns the notice built from it.
 */
#include "store/restore_marker.h"

#include <cerrno>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "store/file_access.h"
#include "store/replacing_file.h"
#include "store/shop_files.h"

namespace tillbok {
namespace {

// The note's first line, so that a stray file of that name is told apart.
constexpr std::string_view kHeading = "tillbok restore";

// The blank goes before each name, so an empty list leaves its key alone on the line, which the
// reader takes as no names.
std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

std::string Unreadable(std::string_view why) {
  return std::string(kRestoreMarkerName) + ": makes no sense (" + std::string(why) + ")";
}

// A folder of the shop: one plain name.
bool IsFolderName(std::string_view name) {
  // The name is joined to the shop's path, where a slash or ".." could lead out of the folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::vector<std::string> RecordNames(std::string_view text) {
  std::vector<std::string> names;
  std::istringstream words{std::string(text)};
  for (std::string name; words >> name;) {
    if (!IsRecordFileName(name)) throw ToolError(Unreadable(name + " is not a record file"));
    names.push_back(name);
  }
  return names;
}

// A path as one word for the shell: quoted when it holds anything else
// than letters, digits and / . _ - + , : = @ %.
std::string ShellWord(const std::string& text) {
  // Empty text counts as not plain and comes out as '', since a bare empty word would vanish from
  // the command.
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
    plain &= safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  // Between single quotes only the quote itself is special, so each one closes the quoting, adds
  // an escaped quote and opens it again: bob's becomes 'bob'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void WriteRestoreMarker(const std::filesystem::path& shop, const RestoreMarker& marker) {
  ReplacingFile note(shop / kRestoreMarkerName);
  note.Write(std::string(kHeading) + "\nbackup " + marker.backup.string() + "\nreplaced " +
             marker.replaced + "\nstaging " + marker.staging + "\nmoved" + Names(marker.moved) +
             "\nplaced" + Names(marker.placed) + "\n");
  note.Commit();
}

std::optional<RestoreMarker> ReadRestoreMarker(int shop_folder) {
  const StoredFile note = ReadStoredFile(shop_folder, kRestoreMarkerName);
  if (!note.present) return std::nullopt;
  std::istringstream lines(note.bytes);
  std::string line;
  if (!std::getline(lines, line) || line != kHeading) throw ToolError(Unreadable("no heading"));
  RestoreMarker marker;
  const auto value = [&](std::string_view key) {
    // The key must fill the line or be followed by a blank, so "movedSALES.REC" is refused as a
    // moved line.
    if (!std::getline(lines, line) || !line.starts_with(key) ||
        (line.size() > key.size() && line[key.size()] != ' ')) {
      throw ToolError(Unreadable("no " + std::string(key) + " line"));
    }
    // Everything past that one blank is the value, blanks within it included: "backup /media/usb
    // stick" gives "/media/usb stick".
    return line.size() > key.size() ? line.substr(key.size() + 1) : std::string();
  };
  marker.backup = value("backup");
  marker.replaced = value("replaced");
  marker.staging = value("staging");
  marker.moved = RecordNames(value("moved"));
  marker.placed = RecordNames(value("placed"));
  // An empty moved list is let through, for a shop that had no record files when the restore
  // began; an empty placed list is not.
  if (!marker.backup.is_absolute() || !IsFolderName(marker.replaced) ||
      !IsFolderName(marker.staging) || marker.placed.empty()) {
    throw ToolError(Unreadable("its folders"));
  }
  return marker;
}

void RemoveRestoreMarker(int shop_folder, std::string_view shown) {
  if (::unlinkat(shop_folder, std::string(kRestoreMarkerName).c_str(), 0) != 0) {
    ThrowError(shown, errno);
  }
  FlushToDisk(shop_folder, shown);
}

std::string CutOffNotice(const RestoreMarker& marker, const std::filesystem::path& shop) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(shop, error).lexically_normal();
  // On an error absolute gives back an empty path, so the notice falls back on the path as it was
  // given.
  if (error) folder = shop;
  const std::string backup = ShellWord(marker.backup.string());
  return "a restore from " + backup + " was cut off: run `tillbok restore " + backup +
         "` again to finish it, or `tillbok restore " +
         ShellWord((folder / marker.replaced).string()) + "` to go back";
}

std::optional<std::string> CutOffRestore(const std::filesystem::path& shop) {
  const int fd = ::open(shop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const FileHandle folder(fd);
  try {
    const std::optional<RestoreMarker> marker = ReadRestoreMarker(folder.get());
    if (!marker) return std::nullopt;
    return CutOffNotice(*marker, shop);
  } catch (const ToolError& failure) {
    // The failure becomes a message rather than nothing, because nothing would tell the caller
    // that no restore was cut off.
    return "a restore was cut off in this folder, and its note cannot be read: " +
           std::string(failure.what());
  }
}

}  // namespace tillbok
