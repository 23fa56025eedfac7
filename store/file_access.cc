/*
 * Wraps the POSIX calls on files and folders so that most failures surface as a ToolError carrying
 * a name and the system's wording, while a few methods hand the error back for the caller to
 * judge. Names are looked up relative to an open folder's descriptor, so the calls stay with that
 * folder even if its path is renamed. Reading runs from TryOpenStoredFile through OpenStoredFile
 * to ReadStoredFile. WriteCopy and CheckCopy belong together: one writes a file, the other reads
 * it back and compares.
 */
#include "store/file_access.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program/positioned_io.h"

namespace tillbok {

std::string ErrorText(int error_number) { return std::generic_category().message(error_number); }

void ThrowError(std::string_view what, int error_number) {
  throw ToolError(std::string(what) + ": " + ErrorText(error_number));
}

FileHandle::~FileHandle() {
  // Zero is a valid descriptor, so only a negative number counts as empty.
  if (fd_ >= 0) ::close(fd_);
}

// The file held so far is closed first, or its descriptor would leak. The source is then emptied,
// because two owners would close the same number twice, and by the second time it might belong to
// another file.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle OpenFolder(const std::filesystem::path& folder, bool follow_link) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = ::open(folder.c_str(), flags);
  if (fd >= 0) return FileHandle(fd);
  // Kept at once, since the lstat below may overwrite errno.
  const int error = errno;
  struct stat status;
  // The failed open may say no more than that a link is not a directory, so lstat looks at the
  // name itself to give the clearer message.
  if (!follow_link && ::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    throw ToolError(folder.string() + ": a symbolic link, which is not followed");
  }
  ThrowError(folder.string(), error);
}

OpenedFile TryOpenStoredFile(int folder, std::string_view name) {
  // A string_view need not end in a NUL, which the system call requires, hence the copy.
  const std::string file(name);
  OpenedFile opened;
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int fd = ::openat(folder, file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // An absent file is no problem: both the handle and the problem text stay empty, and callers
    // tell absence by exactly that pair.
    if (errno != ENOENT) {
      opened.problem = errno == ELOOP ? "a symbolic link, which is not followed" : ErrorText(errno);
    }
    return opened;
  }
  // Owns the descriptor from here on, so a refusal below closes it on return.
  FileHandle handle(fd);
  struct stat status;
  // The type is asked of the open descriptor, not of the name, so the answer holds for the very
  // file that will be read.
  if (::fstat(fd, &status) != 0) {
    opened.problem = ErrorText(errno);
  } else if (!S_ISREG(status.st_mode)) {
    opened.problem = "not a regular file";
  } else {
    opened.handle = std::move(handle);
  }
  return opened;
}

FileHandle OpenStoredFile(int folder, std::string_view name) {
  OpenedFile opened = TryOpenStoredFile(folder, name);
  if (!opened.problem.empty()) throw ToolError(std::string(name) + ": " + opened.problem);
  return std::move(opened.handle);
}

std::size_t ReadAt(int fd, char* bytes, std::size_t length, off_t offset, std::string_view what) {
  // Three arguments pick the overload of positioned_io.h, which returns its error in the result;
  // this one turns that into a throw.
  const IoResult read = ReadAt(fd, {bytes, length}, offset);
  if (read.error != 0) ThrowError(what, read.error);
  return read.count;
}

StoredFile ReadStoredFile(int folder, std::string_view name) {
  StoredFile stored;
  const FileHandle file = OpenStoredFile(folder, name);
  // Absent: `present` is still false and the bytes are empty.
  if (file.get() < 0) return stored;
  struct stat status;
  if (::fstat(file.get(), &status) != 0) ThrowError(name, errno);
  stored.present = true;
  // Drops the file type bits and keeps the permissions with setuid, setgid and sticky, so the
  // value can be compared with a mode given to fchmod.
  stored.mode = status.st_mode & 07777;
  // One byte more than its size: a file that grew meanwhile is read whole.
  stored.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t got = ReadAt(file.get(), stored.bytes.data(), stored.bytes.size(), 0, name);
  // A full buffer means there may be more. A file of 10 bytes gets a buffer of 11, reads 10 and
  // stops; had it grown to 30, the buffer would go 11, 22, 44 and the last read would end at 30.
  while (got == stored.bytes.size()) {
    stored.bytes.resize(stored.bytes.size() * 2);
    got += ReadAt(file.get(), stored.bytes.data() + got, stored.bytes.size() - got,
                  static_cast<off_t>(got), name);
  }
  // Cuts off the unused tail, which would otherwise be left as NUL bytes.
  stored.bytes.resize(got);
  return stored;
}

// O_EXCL makes the check and the creation one step, so an existing file is never opened or
// truncated here.
FileHandle CreateNewFile(int folder, std::string_view name) {
  const std::string file(name);
  const int fd = ::openat(folder, file.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) ThrowError(file, errno);
  return FileHandle(fd);
}

void WriteAt(int fd, std::string_view bytes, off_t offset, std::string_view what) {
  if (const int error = WriteAt(fd, bytes, offset).error) ThrowError(what, error);
}

void FlushToDisk(int fd, std::string_view what) {
  if (const int error = FlushToDisk(fd)) ThrowError(what, error);
}

// Inode numbers repeat between file systems, so the device must match too. A failing fstat on
// either side gives false, not an error.
bool SameFile(int a, int b) {
  struct stat first;
  struct stat second;
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsPresent(int folder, std::string_view name, std::string_view what) {
  const std::string file(name);
  struct stat status;
  // Without AT_SYMLINK_NOFOLLOW a link to nothing would count as absent.
  if (::fstatat(folder, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno != ENOENT) ThrowError(what, errno);
  return false;
}

int RenameNoReplace(int from_folder, std::string_view from, int to_folder, std::string_view to) {
  const std::string old_name(from);
  const std::string new_name(to);
  if (::renameat2(from_folder, old_name.c_str(), to_folder, new_name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  // Any other error, EEXIST among them, is final; only EINVAL, the answer to a flag the file
  // system does not support, goes on to the fallback.
  if (errno != EINVAL) return errno;
  // A file system that cannot refuse by itself: look first. The folders are
  // the lock holder's alone, so nothing comes between.
  struct stat status;
  // The same number renameat2 would give, so callers such as RenameToFreeName need not know which
  // way was taken.
  if (::fstatat(to_folder, new_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(from_folder, old_name.c_str(), to_folder, new_name.c_str()) == 0 ? 0 : errno;
}

namespace {

constexpr mode_t kOwnerOnlyFolder = S_IRWXU;

// Makes folder `name` of `parent`, owner-only: false when anything has the
// name already. Throws ToolError naming `shown`.
bool MadeFolder(int parent, const std::string& name, std::string_view shown) {
  if (::mkdirat(parent, name.c_str(), kOwnerOnlyFolder) == 0) return true;
  if (errno != EEXIST) ThrowError(shown, errno);
  return false;
}

// Opens folder `name` of `parent`, never through a link. One just `made`
// is made owner-only again: the umask may have taken the owner's bits.
FileHandle OpenFolderAt(int parent, const std::string& name, std::string_view shown, bool made) {
  FileHandle folder = TryOpenFolderIn(parent, name);
  if (folder.get() < 0) ThrowError(shown, errno);
  if (made && ::fchmod(folder.get(), kOwnerOnlyFolder) != 0) ThrowError(shown, errno);
  return folder;
}

}  // namespace

// Trying to make the folder is itself the test for a free name, so no other process can take the
// name between a check and the making. With "a" and "a-2" taken, the result is "a-3".
NewFolder MakeFolder(int parent, const std::filesystem::path& shown_parent,
                     const std::string& base) {
  for (int n = 1; n <= 9; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const std::string shown = Shown(shown_parent, name);
    if (!MadeFolder(parent, name, shown)) continue;
    return {name, OpenFolderAt(parent, name, shown, true)};
  }
  throw ToolError(Shown(shown_parent, base) + ": exists already");
}

std::string RenameToFreeName(int parent, const std::string& from, const std::string& base,
                             const std::filesystem::path& shown_parent) {
  for (int n = 1; n <= 9; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const int error = RenameNoReplace(parent, from, parent, name);
    if (error == 0) return name;
    // Only a taken name moves on to the next number; any other error ends the search at once.
    if (error != EEXIST) ThrowError(Shown(shown_parent, name), error);
  }
  throw ToolError(Shown(shown_parent, base) + ": exists already");
}

// Wrapping the descriptor makes no system call, so errno still holds the reason when the caller
// looks at it.
FileHandle TryOpenFolderIn(int parent, const std::string& name) {
  return FileHandle(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileHandle OpenOrMakeFolder(int parent, const std::string& name, std::string_view shown) {
  // False also when a file or link has the name; the open that follows then refuses it. A folder
  // that was there already keeps its mode.
  const bool made = MadeFolder(parent, name, shown);
  return OpenFolderAt(parent, name, shown, made);
}

void WriteCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               std::string_view shown) {
  const FileHandle file = CreateNewFile(folder, name);
  WriteAt(file.get(), bytes, 0, shown);
  // Set after the bytes are written, so the file stays owner-only until it is complete, and by
  // fchmod, which the umask does not affect. The flush comes after both.
  if (::fchmod(file.get(), mode) != 0) ThrowError(shown, errno);
  FlushToDisk(file.get(), shown);
}

void CheckCopy(int folder, const std::string& name, std::string_view bytes, mode_t mode,
               std::string_view shown) {
  const StoredFile copy = ReadStoredFile(folder, name);
  if (!copy.present || copy.bytes != bytes) {
    throw ToolError(std::string(shown) + ": reads back different");
  }
  // `mode` must hold permission bits only: the copy's mode has its type bits masked off, so a raw
  // st_mode would never match.
  if (copy.mode != mode) throw ToolError(std::string(shown) + ": its mode reads back different");
}

std::string Shown(const std::filesystem::path& folder, std::string_view name) {
  return (folder / name).string();
}

off_t FileSize(int fd, std::string_view what) {
  struct stat status;
  if (::fstat(fd, &status) != 0) ThrowError(what, errno);
  return status.st_size;
}

}  // namespace tillbok
