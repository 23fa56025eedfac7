#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/file_access.h"

namespace tillbok {

// A file written under a new temporary name in its folder and renamed onto
// its own name only once it is whole and on disk, so that the name never
// shows half a file and nothing is written through a link. Gone again when
// dropped before Commit.
class ReplacingFile {
 public:
  // Refuses (ToolError) a path without a file name, and anything but a
  // regular file in its place: a link, a folder, a device.
  explicit ReplacingFile(const std::filesystem::path& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The folder it goes in, open.
  int folder() const { return folder_.get(); }
  const std::string& name() const { return name_; }
  // True when a file of that name is there now.
  bool replaces() const { return replaces_; }

  void Write(std::string_view bytes);
  // Flushes the file, renames it onto its name and flushes the folder.
  void Commit();
  // The same, but only where nothing has the name yet, in one step that no
  // other writer can come between: false, and the file gone, when something
  // has.
  bool CommitNew();

 private:
  std::string shown_;  // the path as given, for messages
  std::string name_;
  std::string temporary_;
  bool replaces_ = false;
  FileHandle folder_;
  FileHandle file_;
  off_t written_ = 0;  // where the next Write goes
};

}  // namespace tillbok
