/*
 * Checks RecordFile against real files in temporary folders: a test lays down bytes, opens the
 * file through `Program::record_file`, works on the one-record buffer and looks at what the file
 * holds afterwards. Number and text encoding is tested on plain strings, with no file. What a user
 * or the disk can cause is expected to end in a fatal stop, whose text FatalMessage gives back,
 * while wrong calls are expected to throw. Cases that give up rights or lower limits run in a
 * child process, and the last test races a second thread against the open.
 */
#include "program/record_file.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

#include "program/record_io.h"
#include "tests/child_process.h"
#include "tests/program_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// A small file of 5-byte records: a 2-byte field and a 3-byte field.
constexpr std::array<Field, 2> kSmallFields{{{0, 2}, {2, 3}}};
// The length, 2 + 3, also places the records: record n starts at byte (n - 1) * 5, so record 2 is
// bytes 5 to 9.
constexpr RecordFormat kSmallFile{"SMALL.REC", 5, kSmallFields};
constexpr std::array<Field, 1> kOtherFields{{{0, 3}}};
constexpr RecordFormat kOtherFile{"OTHER.REC", 3, kOtherFields};

// Gives each test its own program and data folder, so no record file or open descriptor is carried
// from one test to the next.
class RecordFileTest : public ::testing::Test {
 protected:
  Program& program() { return test_.program; }
  fs::path File(std::string_view name) const { return test_.dir.path() / name; }
  // Emplacing destroys the record file opened before, so a reference from an earlier call must not
  // be used after the next one.
  RecordFile& Open(const RecordFormat& format = kSmallFile) {
    return program().record_file.emplace(program().console, format);
  }

  TestProgram test_;
};

TEST(RecordEncodingTest, NumbersAreLittleEndianIeeeBytesPaddedWithBlanks) {
  static const struct {
    const char* name;
    double value;
    bool single;
    int width;
    std::string_view hex;
  } kCases[] = {
      {"12.5 real", 12.5, false, 12, "00 00 00 00 00 00 29 40 20 20 20 20"},
      {"0 real", 0, false, 12, "00 00 00 00 00 00 00 00 20 20 20 20"},
      {"0.8 tax in 10", 0.8, false, 10, "9A 99 99 99 99 99 E9 3F 20 20"},
      {"-2 real, exactly 8", -2, false, 8, "00 00 00 00 00 00 00 C0"},
      {"7 single", 7, true, 5, "00 00 E0 40 20"},
      {"3 single", 3, true, 5, "00 00 40 40 20"},
      {"9999 single", 9999, true, 5, "00 3C 1C 46 20"},
  };
  for (const auto& c : kCases) {
    // 0xFF is neither a blank nor a byte of the expected results, so a byte SetField failed to
    // write would show.
    std::string record(static_cast<std::size_t>(c.width), '\xFF');
    const Field field{0, c.width};
    // The number's bytes go in as text, so SetField pads them with blanks: a real in a field of 12
    // is 8 bytes and four 0x20. Decoding takes the first 8 (or 4) bytes and never sees the
    // padding.
    SetField(record, field, c.single ? EncodeSingle(c.value) : EncodeReal(c.value));
    EXPECT_EQ(record, Bytes(c.hex)) << c.name;
    const std::string stored = GetField(record, field);
    // Exact comparison works because the values marked single are small whole numbers, which a
    // float holds without rounding; 0.8 is tested as a real, which gives back the same double.
    EXPECT_EQ(c.single ? DecodeSingle(stored) : DecodeReal(stored), c.value) << c.name;
  }
  EXPECT_EQ(DecodeReal(""), 0);
  EXPECT_EQ(DecodeSingle(""), 0);
  // EncodeSingle picks infinity itself for such a value, since converting an out-of-range double
  // to float is undefined in C++.
  EXPECT_EQ(DecodeSingle(EncodeSingle(1e300)), std::numeric_limits<double>::infinity())
      << "beyond a single's range";
}

TEST(RecordEncodingTest, TextsAreCutOrBlankPaddedAndLeaveTheOtherFieldsAlone) {
  const std::string long_text(74, 'N');
  static const struct {
    const char* name;
    std::string text;
    Field field;
    std::string expected;
  } kCases[] = {
      {"74 characters in 74", long_text, {3, 74}, "___" + long_text + "___"},
      {"74 characters cut to 20", long_text, {3, 20}, "___" + std::string(20, 'N') + "___"},
      {"5 letters padded to 20", "SMITH", {3, 20}, "___SMITH" + std::string(15, ' ') + "___"},
      {"empty text is all blanks", "", {3, 4}, "___    ___"},
      {"zero-width field", "ABC", {3, 0}, "______"},
  };
  for (const auto& c : kCases) {
    // Three underscores stand on both sides of the field at offset 3, so a write one byte too
    // early or too long changes them.
    std::string record = "___" + std::string(static_cast<std::size_t>(c.field.width), '#') + "___";
    SetField(record, c.field, c.text);
    EXPECT_EQ(record, c.expected) << c.name;
    EXPECT_EQ(GetField(record, c.field), c.expected.substr(3, c.field.width)) << c.name;
  }
}

TEST_F(RecordFileTest, ShortFileReadsZerosPastItsEndAndStaysAsItWas) {
  const std::string stored = "ABCDEFG";  // one record and two bytes of the next
  WriteBytes(File("SMALL.REC"), stored);
  RecordFile& file = Open();
  static const struct {
    int record;
    std::string_view expected;
  } kCases[] = {
      {1, "ABCDE"},
      {2, std::string_view("FG\0\0\0", 5)},
      {3, std::string_view("\0\0\0\0\0", 5)},
      {1000, std::string_view("\0\0\0\0\0", 5)},
  };
  // The records are read through one buffer on purpose: if ReadRecord did not clear it first,
  // record 2 would come back as "FGCDE", with the tail of record 1 behind its two stored bytes.
  for (const auto& c : kCases) {
    file.ReadRecord(c.record);
    EXPECT_EQ(file.buffer(), c.expected) << "record " << c.record;
  }
  // The loop ended on record 1000, all zeros, so record 2 has to be read again before its field
  // can be checked.
  file.ReadRecord(2);
  EXPECT_EQ(file.GetField({0, 2}), "FG");
  EXPECT_EQ(ReadBytes(File("SMALL.REC")), stored);
}

TEST_F(RecordFileTest, WritingPastTheEndGrowsByOneRecordAndInsideChangesOnlyThatRecord) {
  WriteBytes(File("SMALL.REC"), "11111222223333344444");
  RecordFile& file = Open();
  // The buffer of a newly opened file is zeros, and the two fields together cover all 5 bytes; "W"
  // is padded to "W  ", so no zero is left in the record.
  file.SetField({0, 2}, "NE");
  file.SetField({2, 3}, "W");
  // Record 5 starts at byte 20, exactly the file's length, so this write appends. The write of
  // record 2 below covers bytes 5 to 9 and must leave the length alone.
  file.WriteRecord(5);
  EXPECT_EQ(ReadBytes(File("SMALL.REC")), "11111222223333344444NEW  ");
  file.SetBuffer("abcde");
  file.WriteRecord(2);
  EXPECT_EQ(ReadBytes(File("SMALL.REC")), "11111abcde3333344444NEW  ");
  program().record_file.reset();

  // Reopened, the record reads back as written.
  Open().ReadRecord(5);
  EXPECT_EQ(program().record_file->buffer(), "NEW  ");
}

TEST_F(RecordFileTest, WritingFarPastTheEndLeavesZerosBetween) {
  RecordFile& file = Open();
  file.SetBuffer("12345");
  // Record 3 starts at byte 10 of an empty file; the system fills the gap with zeros, which is how
  // records 1 and 2 would also have read before the write.
  file.WriteRecord(3);
  EXPECT_EQ(ReadBytes(File("SMALL.REC")), std::string(10, '\0') + "12345");
}

// The open descriptors of this process.
int OpenDescriptors() {
  // Listing the folder needs a descriptor of its own, which is counted too. It adds the same one
  // to every call, so compare two results rather than rely on a single number.
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(RecordFileTest, OpeningAnotherFileClosesTheOneBefore) {
  const int before = OpenDescriptors();
  RecordFile& first = Open();
  first.SetBuffer("first");
  first.WriteRecord(1);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  // RecordFormat keeps only a span of the fields, so this array has to outlive the record file
  // opened with it.
  const std::array<Field, 1> fields{{{0, 3}}};
  RecordFile& other = Open({"OTHER.REC", 3, fields});
  // Still one more than at the start: emplace runs the old file's destructor, which closes its
  // descriptor, before it constructs the new one. From here on `first` refers to a destroyed
  // object.
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(other.format().name, "OTHER.REC");
  EXPECT_EQ(ReadBytes(File("SMALL.REC")), "first");
  program().record_file.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(RecordFileTest, MissingFileIsCreatedEmptyAndOwnerOnlyWhateverTheUmask) {
  // Mask 0 would let through a creation mode that is too wide, while 0277 cuts 0600 down to 0400
  // and so needs the fchmod after creation to give the owner's write permission back.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    const std::string name = "MASK" + std::to_string(mask) + ".REC";
    // The umask belongs to the whole process, so it is put back right after the open, before
    // anything else creates a file.
    const mode_t before = ::umask(mask);
    Open({name, 5, kSmallFields});
    ::umask(before);
    // The format's name is a view into `name`, which ends with this round of the loop, so the
    // record file is closed first.
    program().record_file.reset();
    struct stat status;
    ASSERT_EQ(::stat(File(name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "umask " << std::oct << mask;
    EXPECT_EQ(status.st_size, 0) << name;
  }
}

TEST(RecordNumberTest, NumberBelowOneIsABadRecordNumber) {
  static const struct {
    const char* name;
    std::function<void(RecordFile&)> use;
  } kCases[] = {
      {"read 0", [](RecordFile& file) { file.ReadRecord(0); }},
      {"write 0", [](RecordFile& file) { file.WriteRecord(0); }},
      {"read -1", [](RecordFile& file) { file.ReadRecord(-1); }},
      {"write -1", [](RecordFile& file) { file.WriteRecord(-1); }},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    WriteBytes(test.dir.path() / "SMALL.REC", "ABCDE");
    RecordFile& file = test.program.record_file.emplace(test.program.console, kSmallFile);
    // Differs from the stored "ABCDE" in every byte, so a write that got past the number check
    // would be seen in the file.
    file.SetBuffer("vwxyz");
    EXPECT_EQ(FatalMessage(test.program, [&] { c.use(file); }), "Bad record number") << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SMALL.REC"), "ABCDE") << c.name;
  }
}

// A mistake of the calling code, which no clerk can make, is a
// std::logic_error thrown at once: never a stop with a message, and nothing
// opened, closed, created or written.
TEST(CallerMistakeTest, IsThrownAndTouchesNoFile) {
  static const struct {
    const char* name;
    std::function<void(Program&, RecordFile&)> use;
    // Both types derive from std::logic_error, and the tests tell them apart: a field outside the
    // record is a range error, a wrong length or count a bad argument.
    bool out_of_range;  // else std::invalid_argument
  } kCases[] = {
      {"a buffer of the wrong length", [](Program&, RecordFile& file) { file.SetBuffer("abc"); },
       false},
      {"a field past the record's end",
       [](Program&, RecordFile& file) {
         // Offset 3 plus width 3 is 6, one more than the 5-byte record.
         file.SetField({3, 3}, "x");
       },
       true},
      {"a field before the record",
       [](Program&, RecordFile& file) {
         file.SetField({-1, 2}, "x");
       },
       true},
      {"a field read past the end",
       [](Program&, RecordFile& file) {
         file.GetField({4, 2});
       },
       true},
      {"a negative count of records", [](Program&, RecordFile& file) { file.ReadRecords(1, -1); },
       false},
      {"a record of the wrong length written to another file",
       [](Program& program, RecordFile&) { WriteRecordOf(program, kOtherFile, "abcdef"); }, false},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    WriteBytes(test.dir.path() / "SMALL.REC", "ABCDE");
    RecordFile& file = test.program.record_file.emplace(test.program.console, kSmallFile);
    file.SetBuffer("vwxyz");
    try {
      c.use(test.program, file);
      // ADD_FAILURE records the failure and carries on, so the checks on the file and buffer below
      // still run for this case.
      ADD_FAILURE() << c.name << ": taken without a word";
    } catch (const std::out_of_range&) {
      EXPECT_TRUE(c.out_of_range) << c.name;
    } catch (const std::invalid_argument&) {
      EXPECT_FALSE(c.out_of_range) << c.name;
    } catch (...) {
      ADD_FAILURE() << c.name << ": ended otherwise";
    }
    ASSERT_TRUE(test.program.record_file.has_value()) << c.name;
    EXPECT_EQ(test.program.record_file->format().name, "SMALL.REC") << c.name;
    EXPECT_EQ(test.program.record_file->buffer(), "vwxyz") << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SMALL.REC"), "ABCDE") << c.name;
    EXPECT_FALSE(fs::exists(test.dir.path() / "OTHER.REC")) << c.name;
  }
}

// The files of a folder with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  // The map sorts by name, so two folders compare equal whatever order the system lists them in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename()] = ReadBytes(entry.path());
  }
  return files;
}

// Every way the disk can refuse a record file: the message the program stops
// with, the file and the system's error it tells after the end, the stored
// bytes left exactly as they were, and nothing changed in a folder elsewhere
// that links point into. Each case runs in a child, which
// may give up root (to be refused by permissions) or take a file-size limit
// (to stop a write part-way, as a full disk does).
TEST(RecordFileFaultTest, EachFaultStopsWithItsMessageAndKeepsWhatIsStored) {
  TempDir elsewhere;
  const fs::path outside = elsewhere.path();
  WriteBytes(outside / "KEPT.REC", "ABCDEFGHIJ");
  const struct {
    const char* name;
    std::function<void(const fs::path& dir)> arrange;
    bool as_user;          // give up root first
    // With a limit of 11, record 3 starts at byte 10 and one byte fits before the write fails; the
    // file must be cut back to 10. With 8, record 2 starts at byte 5, so "vwx" covers the stored
    // "BB" and adds a byte; "BB" must return and the length go back to 7.
    long long size_limit;  // bytes a file may grow to; 0 for no limit
    int write_record;      // 0: only open the file
    std::string_view message;
    std::string_view cause_end;  // of the cause, after the file and its folder
  } kCases[] = {
      {"read-only file",
       [](const fs::path& dir) {
         WriteBytes(dir / "SMALL.REC", "ABCDEFGHIJ");
         // The file can be read but not written, and RecordFile opens for both, so the open itself
         // fails. The folder is opened to everyone so that the refusal comes from the file.
         fs::permissions(dir / "SMALL.REC", fs::perms::owner_read | fs::perms::others_read);
         fs::permissions(dir, fs::perms::all);
       },
       true, 0, 0, "Permission denied", "Permission denied"},
      {"a folder in its place",
       [](const fs::path& dir) { fs::create_directory(dir / "SMALL.REC"); }, false, 0, 0,
       "Path/File access error", "Is a directory"},
      {"its folder gone", [](const fs::path& dir) { fs::remove_all(dir); }, false, 0, 0,
       "Path not found", "No such file or directory"},
      {"a link into a missing folder",
       [](const fs::path& dir) { fs::create_symlink(dir / "gone" / "X.REC", dir / "SMALL.REC"); },
       false, 0, 0, kLinkInPlace, "/gone/X.REC, which is never followed"},
      {"a link to a file outside the folder",
       [&](const fs::path& dir) { fs::create_symlink(outside / "KEPT.REC", dir / "SMALL.REC"); },
       false, 0, 1, kLinkInPlace, "/KEPT.REC, which is never followed"},
      {"a dangling link",
       [&](const fs::path& dir) { fs::create_symlink(outside / "NEW.REC", dir / "SMALL.REC"); },
       false, 0, 1, kLinkInPlace, "/NEW.REC, which is never followed"},
      {"disk full appending a record",
       [](const fs::path& dir) { WriteBytes(dir / "SMALL.REC", std::string(10, 'A')); }, false, 11,
       3, "Disk full", "File too large"},
      {"disk full over a partial last record",
       [](const fs::path& dir) { WriteBytes(dir / "SMALL.REC", "AAAAABB"); }, false, 8, 2,
       "Disk full", "File too large"},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    const fs::path file = test.dir.path() / "SMALL.REC";
    c.arrange(test.dir.path());
    // is_regular_file follows links, so for the link to KEPT.REC this holds the bytes of the file
    // outside; a folder, a missing file or a dangling link gives an empty text.
    const std::string stored = fs::is_regular_file(file) ? ReadBytes(file) : "";
    const std::string message = InChild([&] {
      // Root passes over permission bits, so without this step the read-only file would simply
      // open.
      if (c.as_user && !DropRoot()) return std::string("<could not drop root>");
      if (c.size_limit != 0) {
        // Sets the hard limit along with the soft one, and an ordinary process cannot raise that
        // again; in the child it ends with the case.
        const rlimit limit{static_cast<rlim_t>(c.size_limit), static_cast<rlim_t>(c.size_limit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<no limit>");
      }
      Program& program = test.program;
      std::string cause;
      const std::string message = FatalMessage(
          program,
          [&] {
            RecordFile& opened = program.record_file.emplace(program.console, kSmallFile);
            opened.SetBuffer("vwxyz");
            // The link cases ask for a write too, although the open should already stop them: if a
            // link were followed, the write would leave its mark in the folder outside.
            if (c.write_record != 0) opened.WriteRecord(c.write_record);
          },
          &cause);
      // The child hands back one string, so message and cause travel joined by a newline and are
      // split at the first one below. A text without a newline, such as "<no limit>", becomes both
      // parts and fails the checks with itself in the output.
      return message + "\n" + cause;
    });
    const std::string cause = message.substr(message.find('\n') + 1);
    EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << c.name;
    EXPECT_TRUE(cause.starts_with("SMALL.REC in " + test.dir.path().string() + ": ")) << cause;
    EXPECT_TRUE(cause.ends_with(c.cause_end)) << cause;
    // A failed write must leave the old bytes and length, and a refused open must change nothing,
    // so one comparison serves both kinds of fault.
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(ReadBytes(file), stored) << c.name;
    }
    EXPECT_EQ(FilesIn(outside), (std::map<std::string, std::string>{{"KEPT.REC", "ABCDEFGHIJ"}}))
        << c.name;
  }
}

// Only a plain file keeps records: a device in a record file's place (which
// would swallow every write, or read back zeros for ever) or a named pipe is
// refused as it is opened, before anything is read or written.
TEST(RecordFileFaultTest, DeviceOrPipeInItsPlaceIsABadFileMode) {
  const struct {
    const char* name;
    mode_t kind;
    dev_t device;
    std::string_view cause_end;
  } kCases[] = {
      {"a named pipe", S_IFIFO | 0600, 0, "a named pipe, not a plain file"},
      {"the null device", S_IFCHR | 0600, makedev(1, 3), "a character device, not a plain file"},
      {"the zero device", S_IFCHR | 0600, makedev(1, 5), "a character device, not a plain file"},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    const fs::path file = test.dir.path() / "SMALL.REC";
    // Making a device node takes a privilege that ordinary users lack, while a named pipe does
    // not, so an ordinary run still tests the pipe.
    if (::mknod(file.c_str(), c.kind, c.device) != 0) {
      std::printf("skipped %s: this user may not make device nodes\n", c.name);
      continue;
    }
    std::string cause;
    const std::string message = FatalMessage(
        test.program,
        [&] {
          // On Linux a pipe opened for reading and writing does not wait for another process, so
          // the constructor gets as far as checking the file's type and stops there; the write
          // below is not reached.
          RecordFile& opened = test.program.record_file.emplace(test.program.console, kSmallFile);
          opened.SetBuffer("vwxyz");
          opened.WriteRecord(1);
        },
        &cause);
    EXPECT_EQ(message, "Bad file mode") << c.name;
    EXPECT_TRUE(cause.ends_with(c.cause_end)) << c.name << ": " << cause;
    // The constructor did not finish, so the optional stays empty and no destructor runs; that is
    // why RecordFile closes the descriptor itself before it stops.
    EXPECT_FALSE(test.program.record_file.has_value()) << c.name;
  }
}

// A link that comes and goes while the file is opened: whether the open finds
// nothing, a link or the file it made, it never follows the link, so nothing
// appears where the link points.
TEST(RecordFileFaultTest, LinkThatAppearsWhileTheFileIsCreatedIsNeverFollowed) {
  TempDir elsewhere;
  const fs::path target = elsewhere.path() / "NEW.REC";
  TestProgram test;
  const fs::path file = test.dir.path() / "SMALL.REC";
  // Read by the swapper while this thread sets it, so it has to be atomic.
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) {
      (void)::symlink(target.c_str(), file.c_str());
      (void)::unlink(file.c_str());
    }
  });
  // The race has no fixed outcome, so it is run up to 2000 times, ending early once the target
  // exists, as the test has then failed. An attempt may open a file or stop with a message; both
  // are accepted and the result is dropped.
  for (int attempt = 0; attempt < 2000 && !fs::exists(target); ++attempt) {
    (void)FatalMessage(test.program,
                       [&] { test.program.record_file.emplace(test.program.console, kSmallFile); });
    // Closes the file if this attempt did open one; the swapper's unlink removes its name, so
    // later attempts can meet a missing file again.
    test.program.record_file.reset();
  }
  // Set before the join, which would otherwise wait for ever. The join in turn comes before the
  // final check, so no link is still being made, and before the paths the thread uses go away.
  done = true;
  swapper.join();
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace tillbok
