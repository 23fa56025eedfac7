#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tillbok {

// A failure of an owner's tool, with the one line that tells it.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's wording of an error number: "Permission denied".
std::string ErrorText(int error_number);
// "`what`: " and that wording, as a ToolError.
[[noreturn]] void ThrowError(std::string_view what, int error_number);

// An open file or folder, closed when its owner goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens a folder for the *at calls. With `follow_link` false a link in the
// path's last place is refused. Throws ToolError.
FileHandle OpenFolder(const std::filesystem::path& folder, bool follow_link);

// A file of a folder as read whole.
struct StoredFile {
  bool present = false;
  std::string bytes;
  mode_t mode = 0;  // the permission bits
};

// Reads file `name` of the open folder: absent gives `present` false. Never
// through a link and never waiting on a pipe or device: anything but a
// regular file is refused with a ToolError naming the file, as is a failing
// read.
StoredFile ReadStoredFile(int folder, std::string_view name);

// File `name` of an open folder opened for reading as ReadStoredFile does:
// the handle, empty when the file is absent or refused, and why it was
// refused ("not a regular file", "a symbolic link, which is not followed",
// the system's error); empty when it was not.
struct OpenedFile {
  FileHandle handle;
  std::string problem;
};
OpenedFile TryOpenStoredFile(int folder, std::string_view name);

// The same, a refusal thrown as a ToolError naming the file; an empty
// handle when it is absent.
FileHandle OpenStoredFile(int folder, std::string_view name);

// Creates file `name` in the open folder, owner-only, failing when anything
// (a link included) is in its place.
FileHandle CreateNewFile(int folder, std::string_view name);

// The reads and writes at an offset of program/positioned_io.h, and its
// flush, each failure a ToolError naming `what`.

// `name` in `folder`, as messages show it.
std::string Shown(const std::filesystem::path& folder, std::string_view name);
// The size of an open file. Throws ToolError naming `what`.
off_t FileSize(int fd, std::string_view what);

// Up to `length` bytes at `offset`: the count read, short only at the end.
std::size_t ReadAt(int fd, char* bytes, std::size_t length, off_t offset, std::string_view what);
// Writes every byte at `offset`.
void WriteAt(int fd, std::string_view bytes, off_t offset, std::string_view what);
// Flushes a file's bytes, or a folder's names, to the disk.
void FlushToDisk(int fd, std::string_view what);

// True when the two open files or folders are one.
bool SameFile(int a, int b);

// True when anything, a link included, has `name` in the open folder.
// Throws ToolError naming `what` when that cannot be told.
bool IsPresent(int folder, std::string_view name, std::string_view what);

// Renames `from` in one open folder to `to` in another, never over anything
// already there: 0, or the error number (EEXIST when `to` is taken).
int RenameNoReplace(int from_folder, std::string_view from, int to_folder, std::string_view to);

// A new owner-only folder in `parent`, open.
struct NewFolder {
  std::string name;
  FileHandle handle;
};
// Makes folder `base` in `parent`, or `base`-2, -3 ... up to -9 when the
// name is taken (two made within one second). `shown_parent` names `parent`
// in messages. Throws ToolError.
NewFolder MakeFolder(int parent, const std::filesystem::path& shown_parent,
                     const std::string& base);
// Renames `from` of the open folder `parent` to `base`, or `base`-2, -3 ...
// up to -9 when the name is taken, never over anything: the name it took.
// `shown_parent` names `parent` in messages. Throws ToolError.
std::string RenameToFreeName(int parent, const std::string& from, const std::string& base,
                             const std::filesystem::path& shown_parent);
// Opens folder `name` of the open folder `parent` for reading, never
// through a link: an empty handle when it cannot be, errno saying why.
FileHandle TryOpenFolderIn(int parent, const std::string& name);
// Opens folder `name` of `parent`, never through a link, making it
// owner-only first when it is not there. Throws ToolError naming `shown`.
FileHandle OpenOrMakeFolder(int parent, const std::string& name, std::string_view shown);

// Writes file `name` afresh into the open folder with `mode` and flushes it.
void WriteCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               std::string_view shown);
// Reads file `name` back; throws ToolError unless it holds exactly `bytes`
// with `mode`.
void CheckCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               std::string_view shown);

}  // namespace tillbok
