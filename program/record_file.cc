#include "program/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "console/file_errors.h"
#include "program/positioned_io.h"
#include "program/record_lock.h"

namespace tillbok {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// Past a file-size limit a write would raise SIGXFSZ and kill the program
// half-way through a record; ignored, the write fails with EFBIG instead and
// the record is put back before the program stops with "Disk full".
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

RecordWriteFault& WriteFault() {
  static RecordWriteFault fault;
  return fault;
}

// A new file's name lives in its folder: flush that too, so a power cut does
// not lose a file that was just created.
void FlushFolderOf(const std::filesystem::path& file) {
  const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  (void)::fsync(folder);
  ::close(folder);
}

// Every open of a record file: never through a link in the file's place,
// which would read or write a file somewhere else (or create one there).
constexpr int kRecordOpen = O_RDWR | O_CLOEXEC | O_NOFOLLOW;

// Opens the file read-write, creating it owner-only when it is missing; -1
// with errno set when neither works (ELOOP for a link in its place).
int OpenOrCreate(const std::filesystem::path& path) {
  int fd = -1;
  // A few rounds: the name may come and go between the two opens.
  for (int round = 0; round < 3; ++round) {
    do {
      fd = ::open(path.c_str(), kRecordOpen);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) return fd;
    // O_EXCL refuses any link, a dangling one too.
    fd = ::open(path.c_str(), kRecordOpen | O_CREAT | O_EXCL, kOwnerOnly);
    if (fd >= 0) break;
    // EEXIST: made meanwhile, as a file (opened next round) or a link
    // (refused next round).
    if (errno != EEXIST) return fd;
  }
  if (fd < 0) return fd;
  // The umask can only take bits away from 0600; this puts the owner's back.
  (void)::fchmod(fd, kOwnerOnly);
  FlushFolderOf(path);
  return fd;
}

// What stands in a record file's place when it is not a plain file: a
// device would take every write and keep nothing (or give back zeros), a
// named pipe would hand the records to whoever reads it. Empty for a plain
// file.
std::string_view NotARecordFile(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode)) return {};
  if (S_ISCHR(status.st_mode)) return "a character device, not a plain file";
  if (S_ISBLK(status.st_mode)) return "a block device, not a plain file";
  if (S_ISFIFO(status.st_mode)) return "a named pipe, not a plain file";
  if (S_ISSOCK(status.st_mode)) return "a socket, not a plain file";
  return "not a plain file";
}

bool IsLink(const std::filesystem::path& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The message for a record file that would not open.
std::string_view OpenFailure(int error_number, const std::filesystem::path& path) {
  // A missing file is created, so ENOENT here means the folder is missing.
  if (error_number == ENOENT) return "Path not found";
  if (error_number == ELOOP && IsLink(path)) return kLinkInPlace;
  return FileErrorMessage(error_number);
}

// What the user is told after the end about a record file that would not
// open.
std::string OpenFailureCause(int error_number, const std::filesystem::path& path) {
  if (error_number == ELOOP && IsLink(path)) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return FileCause(path, "a link to " + target.string() + ", which is never followed");
  }
  return FileCause(path, std::strerror(error_number));
}

}  // namespace

RecordFile::RecordFile(Console& console, const RecordFormat& format)
    : console_(console), format_(format), buffer_(static_cast<std::size_t>(format.length), '\0') {
  IgnoreFileSizeSignal();
  const std::filesystem::path path = console.data_dir() / format.name;
  fd_ = OpenOrCreate(path);
  if (fd_ < 0) {
    const int error = errno;
    console_.FatalStop(OpenFailure(error, path), OpenFailureCause(error, path));
  }
  // Only a plain file keeps what is written to it.
  if (const std::string_view what = NotARecordFile(fd_); !what.empty()) {
    ::close(std::exchange(fd_, -1));
    console_.FatalStop("Bad file mode", FileCause(path, what));
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path RecordFile::path() const { return console_.data_dir() / format_.name; }

void RecordFile::Fail(int error_number) {
  console_.FatalStop(FileErrorMessage(error_number),
                     FileCause(path(), std::strerror(error_number)));
}

off_t RecordFile::RecordOffset(int number) {
  if (number < 1) console_.FatalStop("Bad record number");
  return static_cast<off_t>(number - 1) * format_.length;
}

void RecordFile::ReadRecord(int number) {
  const off_t offset = RecordOffset(number);
  std::fill(buffer_.begin(), buffer_.end(), '\0');
  if (const int error = ReadAt(fd_, buffer_, offset).error) Fail(error);
}

RecordBlock RecordFile::ReadRecords(int first, int count, BlockRead read_block) {
  if (count < 0) throw std::invalid_argument("a negative count of records");
  const off_t offset = RecordOffset(first);
  scan_.resize(static_cast<std::size_t>(count) * buffer_.size());
  const IoResult read = read_block(fd_, scan_, offset);
  if (read.error != 0) Fail(read.error);
  std::fill(scan_.begin() + static_cast<std::ptrdiff_t>(read.count), scan_.end(), '\0');
  return {scan_, read.count};
}

void RecordFile::WriteRecord(int number) {
  const off_t offset = RecordOffset(number);
  // A reader of the records (the head office's sync) waits until the record
  // is whole again, the old bytes put back included.
  const RecordLock lock(fd_, RecordLock::kExclusive, offset, format_.length);
  struct stat before;
  if (::fstat(fd_, &before) != 0) Fail(errno);
  // What the file holds of this record now, put back if the write fails so
  // that no record is left half old and half new.
  const bool regular = S_ISREG(before.st_mode);
  const off_t old_size = regular ? before.st_size : 0;
  std::string old_bytes;
  if (offset < old_size) {
    old_bytes.resize(static_cast<std::size_t>(std::min<off_t>(format_.length, old_size - offset)));
    const IoResult read = ReadAt(fd_, old_bytes, offset);
    if (read.error != 0) Fail(read.error);
    old_bytes.resize(read.count);
  }
  int error = WriteFault() ? WriteFault()(format_.name) : 0;
  if (error == 0) error = WriteAt(fd_, buffer_, offset).error;
  if (error == 0 && format_.flushed) error = FlushToDisk(fd_);
  if (error == 0) return;
  if (regular) {
    // Best effort: the program stops with the write's own error whether or
    // not the old bytes go back.
    (void)WriteAt(fd_, old_bytes, offset);
    [[maybe_unused]] const int truncated = ::ftruncate(fd_, old_size);
    (void)FlushToDisk(fd_);
  }
  Fail(error);
}

void SetRecordWriteFault(RecordWriteFault fault) { WriteFault() = std::move(fault); }

void RecordFile::SetField(Field field, std::string_view text) {
  tillbok::SetField(buffer_, field, text);
}

std::string RecordFile::GetField(Field field) const { return tillbok::GetField(buffer_, field); }

void RecordFile::SetBuffer(std::string_view record) {
  if (record.size() != buffer_.size()) throw std::invalid_argument("record of the wrong length");
  buffer_.assign(record);
}

void SetField(std::string& record, Field field, std::string_view text) {
  if (field.offset < 0 || field.width < 0 ||
      static_cast<std::size_t>(field.offset + field.width) > record.size()) {
    throw std::out_of_range("field outside the record");
  }
  const std::size_t width = static_cast<std::size_t>(field.width);
  const std::size_t kept = std::min(width, text.size());
  record.replace(static_cast<std::size_t>(field.offset), kept, text.substr(0, kept));
  record.replace(static_cast<std::size_t>(field.offset) + kept, width - kept, width - kept, ' ');
}

std::string GetField(std::string_view record, Field field) {
  if (field.offset < 0 || field.width < 0 ||
      static_cast<std::size_t>(field.offset + field.width) > record.size()) {
    throw std::out_of_range("field outside the record");
  }
  return std::string(
      record.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width)));
}

namespace {

template <typename Bits>
std::string LittleEndian(Bits bits) {
  std::string bytes(sizeof(Bits), '\0');
  for (std::size_t i = 0; i < sizeof(Bits); ++i) {
    bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
  return bytes;
}

}  // namespace

std::string EncodeReal(double value) { return LittleEndian(std::bit_cast<std::uint64_t>(value)); }

std::string EncodeSingle(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // A double beyond a single's range has no single to convert to but infinity.
  const float single =
      std::abs(value) > kLargest ? (value > 0 ? kInfinity : -kInfinity) : static_cast<float>(value);
  return LittleEndian(std::bit_cast<std::uint32_t>(single));
}

}  // namespace tillbok
