#pragma once

#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "program/positioned_io.h"

namespace tillbok {

// A run of bytes in a record, by its offset from the record's first byte.
struct Field {
  int offset;
  int width;
};

// How a record file is laid out: its name (no directory part), its record
// length and its fields, consecutive from byte 0 and filling the record.
struct RecordFormat {
  std::string_view name;
  int length;
  std::span<const Field> fields;
  // Each write is flushed to disk before it counts as done; a file that is
  // never read back (a scratch record) is left to the system to write.
  bool flushed = true;
};

constexpr bool FieldsFillRecord(std::span<const Field> fields, int length) {
  int offset = 0;
  for (const Field& field : fields) {
    if (field.offset != offset || field.width < 0) return false;
    offset += field.width;
  }
  return offset == length;
}

// The one record of the files that hold a single record.
inline constexpr int kOnlyRecord = 1;

// The message for a symbolic link where a record file should be; a folder
// there gets the same, as neither is a record file to use.
inline constexpr std::string_view kLinkInPlace = "Path/File access error";

// Records read together: `bytes` holds them whole, zeros where the file
// ends; the file holds the first `held` of those bytes.
struct RecordBlock {
  std::string_view bytes;
  std::size_t held;
};

// A file of fixed-length records numbered from 1, in the console's data
// folder, with a buffer of one record. What a user or the disk can cause
// ends the program through FatalStop: "Bad record number" for a number
// below 1, kLinkInPlace for a symbolic link in the file's place (never
// followed: nothing is read, written or created where it points), "Bad file
// mode" for a device, named pipe or socket in its place (which would not
// keep the records), otherwise the message of the failing call's error
// number ("Disk full", "Permission denied", ...); the file, its folder and
// the system's error are told after the end. A mistake of the calling code
// (a field outside the record, a buffer or count of the wrong size) is a
// std::logic_error thrown before anything is read or written. At most one is
// open: the program keeps it in `Program::record_file`.
class RecordFile {
 public:
  // Opens the file for reading and writing, creating it empty and owner-only
  // when it does not exist.
  RecordFile(Console& console, const RecordFormat& format);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const RecordFormat& format() const { return format_; }

  // Fills the buffer with record `number`; bytes at or past the end of the
  // file read as zeros. Never changes the file.
  void ReadRecord(int number);
  // Records `first` to `first + count - 1` in one read, as ReadRecord would
  // give them one after the other; the record buffer is left alone. For
  // scans: the view holds until the next call. A negative count:
  // std::invalid_argument. The read is `read` (ReadAt, or one under a
  // lock, as the walks over SALES.REC read), failing as every read does.
  using BlockRead = IoResult (*)(int fd, std::span<char> bytes, off_t offset);
  RecordBlock ReadRecords(int first, int count, BlockRead read = ReadAt);
  // Writes the whole buffer as record `number`, growing the file as needed,
  // and flushes it to disk. A failed write puts back the record's old bytes
  // and the file's old length before the program stops.
  void WriteRecord(int number);

  // The text left-justified in the field: blank-padded, or cut to its width.
  // A field outside the record: std::out_of_range, as for the free functions.
  void SetField(Field field, std::string_view text);
  // Exactly the field's width of bytes, trailing blanks included.
  std::string GetField(Field field) const;

  std::string_view buffer() const { return buffer_; }
  // Replaces the whole buffer; any other length than one record's:
  // std::invalid_argument.
  void SetBuffer(std::string_view record);

 private:
  [[noreturn]] void Fail(int error_number);
  std::filesystem::path path() const;
  off_t RecordOffset(int number);

  Console& console_;
  RecordFormat format_;
  int fd_ = -1;
  std::string buffer_;
  std::string scan_;
};

// For tests of a disk that fails: while set, called before every record
// write with the file's name; a non-zero error number fails that write as
// the disk would (ENOSPC for a full disk), before any byte of it is written.
// Unset in the register.
using RecordWriteFault = std::function<int(std::string_view file_name)>;
void SetRecordWriteFault(RecordWriteFault fault);

// A text set into a field of a record held as bytes, and read back; a field
// not wholly inside the record: std::out_of_range.
void SetField(std::string& record, Field field, std::string_view text);
std::string GetField(std::string_view record, Field field);

// The 8 IEEE-754 bytes of a double, least significant first; decoding reads
// the first 8 bytes of a field (missing bytes count as zeros, so an empty
// field is 0).
std::string EncodeReal(double value);
double DecodeReal(std::string_view field);
// The same with the 4 bytes of a single; counts and sale numbers are stored
// this way.
std::string EncodeSingle(double value);
double DecodeSingle(std::string_view field);

namespace record_bytes_detail {

// The first bytes of a field as a number, least significant first. Inline,
// and a whole field one load on a little-endian machine: scans decode
// thousands.
template <typename Bits>
Bits FromLittleEndian(std::string_view field) {
  if constexpr (std::endian::native == std::endian::little) {
    if (field.size() >= sizeof(Bits)) {
      Bits bits;
      std::memcpy(&bits, field.data(), sizeof bits);
      return bits;
    }
  }
  Bits bits = 0;
  for (std::size_t i = 0; i < std::min(sizeof(Bits), field.size()); ++i) {
    bits |= static_cast<Bits>(static_cast<std::uint8_t>(field[i])) << (8 * i);
  }
  return bits;
}

}  // namespace record_bytes_detail

inline double DecodeReal(std::string_view field) {
  return std::bit_cast<double>(record_bytes_detail::FromLittleEndian<std::uint64_t>(field));
}

inline double DecodeSingle(std::string_view field) {
  return std::bit_cast<float>(record_bytes_detail::FromLittleEndian<std::uint32_t>(field));
}

}  // namespace tillbok
