/*
 * Writes a file's new contents under a temporary name in the target's own folder and gives them
 * the real name only once they are flushed. The constructor checks the path and opens the
 * temporary, Write appends at a running offset, and either commit flushes the data, names the file
 * and then flushes the folder. An open file_ marks work not yet committed: while it is set, the
 * destructor unlinks the temporary.
 */
#include "store/replacing_file.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tillbok {

ReplacingFile::ReplacingFile(const std::filesystem::path& path) : shown_(path.string()) {
  name_ = path.filename().string();
  if (name_.empty() || name_ == "." || name_ == "..") throw ToolError(shown_ + ": not a file name");
  const std::filesystem::path parent = path.parent_path();
  folder_ = OpenFolder(parent.empty() ? "." : parent, true);

  struct stat status;
  if (::fstatat(folder_.get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode))
      throw ToolError(shown_ + ": a symbolic link, which is not followed");
    if (!S_ISREG(status.st_mode)) throw ToolError(shown_ + ": not a regular file");
    replaces_ = true;
  } else if (errno != ENOENT) {
    ThrowError(shown_, errno);
  }

  // A name of its own beside the file, made afresh so that nothing already
  // there (a link least of all) is ever opened.
  std::random_device random;
  // Ten tries at most: a name already taken draws another number, while any other error, or a
  // tenth EEXIST, throws.
  for (int attempt = 0;; ++attempt) {
    temporary_ = "." + name_ + "." + std::to_string(random() % 1000000000u);
    const int fd =
        ::openat(folder_.get(), temporary_.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      file_ = FileHandle(fd);
      break;
    }
    if (errno != EEXIST || attempt == 9) ThrowError(shown_, errno);
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_.get() >= 0) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
}

void ReplacingFile::Write(std::string_view bytes) {
  WriteAt(file_.get(), bytes, written_, shown_);
  written_ += static_cast<off_t>(bytes.size());
}

void ReplacingFile::Commit() {
  FlushToDisk(file_.get(), shown_);
  if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
    ThrowError(shown_, errno);
  }
  // Let go before the folder is flushed: the temporary name is gone by now, so the destructor must
  // not unlink it even if the flush throws.
  file_ = FileHandle();
  FlushToDisk(folder_.get(), shown_);
}

bool ReplacingFile::CommitNew() {
  FlushToDisk(file_.get(), shown_);
  int error = 0;
  // A hard link fails with EEXIST where a plain rename would replace, so the check and the naming
  // are one step.
  if (::linkat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str(), 0) == 0) {
    ::unlinkat(folder_.get(), temporary_.c_str(), 0);
  } else if (errno == EPERM || errno == EOPNOTSUPP) {
    // A file system without hard links.
    error = RenameNoReplace(folder_.get(), temporary_, folder_.get(), name_);
  } else {
    error = errno;
  }
  // file_ is still open on this way out, so the destructor removes the temporary.
  if (error == EEXIST) return false;
  if (error != 0) ThrowError(shown_, error);
  file_ = FileHandle();
  FlushToDisk(folder_.get(), shown_);
  return true;
}

}  // namespace tillbok
