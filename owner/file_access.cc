/*
 * Wraps POSIX file calls so that descriptors are owned by FileHandle and failures are thrown with
 * the name concerned and the system's text. A folder is opened by path first, and its descriptor
 * is what the reading and creating functions resolve their names against. A file missing on
 * reading is no error: it comes back as an empty handle or an untouched StoredFile.
 */
#include "owner/file_access.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tillbok {

std::string ErrorText(int error_number) { return std::generic_category().message(error_number); }

void ThrowError(std::string_view what, int error_number) {
  throw ToolError(std::string(what) + ": " + ErrorText(error_number));
}

FileHandle::~FileHandle() {
  // Descriptor 0 is valid, so only a negative number means nothing is held.
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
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
  // Saved at once, since the lstat below may overwrite errno.
  const int error = errno;
  struct stat status;
  if (!follow_link && ::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    throw ToolError(folder.string() + ": a symbolic link, which is not followed");
  }
  ThrowError(folder.string(), error);
}

FileHandle OpenStoredFile(int folder, std::string_view name) {
  const std::string file(name);
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int fd = ::openat(folder, file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileHandle();
    if (errno == ELOOP) throw ToolError(file + ": a symbolic link, which is not followed");
    ThrowError(file, errno);
  }
  // Owned before the checks, so that a throw from either closes it.
  FileHandle handle(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) ThrowError(file, errno);
  if (!S_ISREG(status.st_mode)) throw ToolError(file + ": not a regular file");
  return handle;
}

std::size_t ReadAt(int fd, char* bytes, std::size_t length, off_t offset, std::string_view what) {
  std::size_t got = 0;
  while (got < length) {
    // A read may come up short: if 4 of 10 bytes arrive, the next call asks for 6 at offset + 4.
    // Less than `length` is returned only at end of file.
    const ssize_t n = ::pread(fd, bytes + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowError(what, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

StoredFile ReadStoredFile(int folder, std::string_view name) {
  StoredFile stored;
  const FileHandle file = OpenStoredFile(folder, name);
  if (file.get() < 0) return stored;
  struct stat status;
  if (::fstat(file.get(), &status) != 0) ThrowError(name, errno);
  stored.present = true;
  // Keeps the permission, set-id and sticky bits and drops the file type.
  stored.mode = status.st_mode & 07777;
  // One byte more than its size: a file that grew meanwhile is read whole.
  stored.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t got = ReadAt(file.get(), stored.bytes.data(), stored.bytes.size(), 0, name);
  // A full buffer leaves the end unproven. A steady 100-byte file puts 100 in 101 and skips the
  // loop; grown to 150, it fills 101, then gets 49 more in 202.
  while (got == stored.bytes.size()) {
    stored.bytes.resize(stored.bytes.size() * 2);
    got += ReadAt(file.get(), stored.bytes.data() + got, stored.bytes.size() - got,
                  static_cast<off_t>(got), name);
  }
  stored.bytes.resize(got);
  return stored;
}

FileHandle CreateNewFile(int folder, std::string_view name) {
  const std::string file(name);
  // O_EXCL makes an existing name an error, so nothing is overwritten.
  const int fd = ::openat(folder, file.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) ThrowError(file, errno);
  return FileHandle(fd);
}

void WriteAll(int fd, std::string_view bytes, std::string_view what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowError(what, errno);
    // No progress would loop forever, and errno is not set for it, so a full disk is reported.
    if (n == 0) ThrowError(what, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FlushToDisk(int fd, std::string_view what) {
  // EINVAL: a file system that cannot flush holds nothing back to flush.
  if (::fsync(fd) != 0 && errno != EINVAL) ThrowError(what, errno);
}

}  // namespace tillbok
