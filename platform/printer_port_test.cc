/*
 * Runs PrinterPort against real files, links and named pipes in a temporary folder, and
 * LinePrinterFault against made-up status words. The port tests compare the bytes that arrived,
 * the count taken and the whole fault text, so a change of wording or of the system's error shows
 * up here. Work that changes the process itself, such as its user or its file-size limit, is done
 * through InChild.
 */
#include "platform/printer_port.h"

#include <gtest/gtest.h>

#include <linux/lp.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/child_process.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

using std::chrono::milliseconds;

class PrinterPortTest : public testing::Test {
 protected:
  std::string Printed() const { return ReadBytes(port_path_); }
  // The start of every fault of this port.
  std::string Port() const { return port_path_.string(); }

  TempDir temp_;
  // Members are set up in the order declared, so `temp_` must come before this reference into it,
  // and this before `port_path_`.
  const std::filesystem::path& dir_ = temp_.path();
  const std::filesystem::path port_path_ = dir_ / "LPT1";
};

TEST_F(PrinterPortTest, AbsentPortBecomesAnOwnerOnlyFileThatCollectsTheBytes) {
  PrinterPort port(port_path_);
  // Six characters and the CR and LF make 8 bytes.
  ASSERT_EQ(port.Send("SALE 1\r\n").taken, 8u);
  ASSERT_TRUE(port.Send("TOTAL\r\n").ok());
  EXPECT_EQ(Printed(), "SALE 1\r\nTOTAL\r\n");
  struct stat status;
  ASSERT_EQ(::stat(port_path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PrinterPortTest, ExistingFileIsAppendedTo) {
  WriteBytes(port_path_, "earlier\r\n");
  PrinterPort port(port_path_);
  // The first open finds the file, so none is created, and O_APPEND puts the bytes after what is
  // there.
  ASSERT_TRUE(port.Send("later\r\n").ok());
  EXPECT_EQ(Printed(), "earlier\r\nlater\r\n");
}

TEST_F(PrinterPortTest, FullDeviceIsAFaultNamingTheLinkAndTheError) {
  // Linux's /dev/full opens normally and fails each write with ENOSPC. It is not a line printer by
  // its device number, so no status is asked for and the fault comes from the write.
  std::filesystem::create_symlink("/dev/full", port_path_);
  PrinterPort port(port_path_);
  const PrinterSend sent = port.Send("SALE 1\r\n");
  EXPECT_EQ(sent.taken, 0u);
  EXPECT_EQ(sent.fault, Port() + " -> /dev/full: No space left on device");
}

TEST_F(PrinterPortTest, PortThatCannotBeOpenedIsAFault) {
  // Creating the port fails as well, because its parent folder is missing and Send makes no
  // folders.
  EXPECT_EQ(PrinterPort(dir_ / "no such folder" / "LPT1").Send("x").fault,
            (dir_ / "no such folder" / "LPT1").string() + ": No such file or directory");
  // Opening a directory for writing gives EISDIR, not ENOENT, so OpenPort returns without trying
  // to create.
  std::filesystem::create_directory(port_path_);
  EXPECT_EQ(PrinterPort(port_path_).Send("x").fault, Port() + ": Is a directory");
}

// An unplugged printer leaves its link dangling: the register must not print
// into a file it makes where the device was, but fail until it is back.
TEST_F(PrinterPortTest, LinkToAMissingDeviceIsAFaultUntilTheDeviceIsBack) {
  const std::filesystem::path device = dir_ / "usb" / "lp0";
  std::filesystem::create_directory(device.parent_path());
  std::filesystem::create_symlink(device, port_path_);
  PrinterPort port(port_path_);
  // On each attempt the plain open gives ENOENT, the exclusive create gives EEXIST because the
  // link itself exists, and the last open gives ENOENT again, which becomes the fault. The second
  // round shows that the first left nothing behind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const PrinterSend sent = port.Send("SALE 1\r\n");
    EXPECT_EQ(sent.taken, 0u);
    EXPECT_EQ(sent.fault, Port() + " -> " + device.string() + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(device))) << attempt;
  }
  // An ordinary file stands in for the device. The same PrinterPort recovers because Send opens
  // the path afresh each time.
  WriteBytes(device, "");
  EXPECT_TRUE(port.Send("SALE 1\r\n").ok());
  EXPECT_EQ(ReadBytes(device), "SALE 1\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(port_path_));
}

TEST_F(PrinterPortTest, PortThatMayNotBeWrittenIsAFaultNamingTheTarget) {
  const std::filesystem::path device = dir_ / "lp0";
  WriteBytes(device, "");
  std::filesystem::permissions(device, std::filesystem::perms::owner_read);
  // The child's other user must be able to pass through the folder: otherwise the link could not
  // be read and the fault would lack its target.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  std::filesystem::create_symlink(device, port_path_);
  // Root is not held back by permission bits, so the write must be tried as another user.
  const std::string fault = InChild([&] {
    if (!DropRoot()) return std::string("<could not drop root>");
    return PrinterPort(port_path_).Send("x").fault;
  });
  EXPECT_EQ(fault, Port() + " -> " + device.string() + ": Permission denied");
}

// A file-size limit (or a full disk) lets a write take only part of a line:
// the port says how much, so that only the rest is sent again.
TEST_F(PrinterPortTest, PartOfALineTakenIsCountedAndTheRestFollowsIt) {
  // 60 bytes are there and the line is 80, but the limit is 100: the first write takes 40, and the
  // next, at the limit, fails with EFBIG. The other 40 go out once the limit is lifted.
  const std::string earlier(60, 'e');
  const std::string line = std::string(78, 'L') + "\r\n";
  WriteBytes(port_path_, earlier);
  const std::string result = InChild([&] {
    // The signal a write past the limit raises is the port's to take back.
    const rlimit limit{100, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<no limit>");
    PrinterPort port(port_path_);
    const PrinterSend sent = port.Send(line);
    // The hard limit was left at infinity, so the soft one may be raised again without privilege.
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return std::string("<limit kept>");
    const PrinterSend rest = port.Send(std::string_view(line).substr(sent.taken));
    return std::to_string(sent.taken) + " | " + sent.fault + " | " +
           (rest.ok() ? "ok" : rest.fault);
  });
  EXPECT_EQ(result, "40 | " + Port() + ": File too large | ok");
  EXPECT_EQ(Printed(), earlier + line);
}

TEST_F(PrinterPortTest, NamedPipeWithoutAReaderIsAFaultAtOnce) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  // Timed because a blocking open would wait for a reader; the non-blocking one gives ENXIO
  // straight away.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PrinterPort(port_path_).Send("SALE 1\r\n").fault,
            Port() + ": No such device or address");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PrinterPortTest, NamedPipeWithAReaderGetsTheBytes) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  // Non-blocking, so this open does not wait for a writer. It must come before Send, whose own
  // open needs a reader to be there.
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(PrinterPort(port_path_).Send("SALE 1\r\n").ok());
  // Zero-filled and longer than the 8 bytes, so the text is terminated when made into a string.
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "SALE 1\r\n");
  ::close(reader);
}

TEST_F(PrinterPortTest, StalledDeviceIsAFault) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // More than the pipe holds, and the reader takes none of it.
  const PrinterSend sent =
      PrinterPort(port_path_, milliseconds(100)).Send(std::string(1 << 20, 'x'));
  // Writes fill the pipe, then one gives EAGAIN and poll waits the 100 ms without room appearing.
  // The count taken so far is still reported with the fault.
  EXPECT_GT(sent.taken, 0u) << "what the pipe holds";
  EXPECT_LT(sent.taken, 1u << 20);
  EXPECT_EQ(sent.fault, Port() + ": took no bytes for 100 ms");
  ::close(reader);
}

TEST_F(PrinterPortTest, ReaderLeavingPartWayIsAFaultNotTheEndOfTheProgram) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The pause gives Send time to open the pipe, fill it and wait in poll. Closing the reader then
  // wakes poll, and the following write gives EPIPE, whose SIGPIPE would end the program if it
  // were not held. The 5 s stall limit is far above the 50 ms, so the stall fault does not come
  // first.
  std::thread leave([reader] {
    std::this_thread::sleep_for(milliseconds(50));
    ::close(reader);
  });
  EXPECT_EQ(PrinterPort(port_path_, std::chrono::seconds(5)).Send(std::string(1 << 20, 'x')).fault,
            Port() + ": Broken pipe");
  // A thread destroyed before it is joined ends the program, so the check above is an EXPECT,
  // which does not return early.
  leave.join();
}

// Selected and error are good when their bits are set, paper out is bad when set. With LP_PBUSY
// alone both good bits are missing, and "not selected" wins because it is tested before the error
// line.
TEST(LinePrinterFaultTest, StatusWordDecodesToWhatStopsThePrinter) {
  static const struct {
    const char* name;
    int status;
    std::string_view fault;
  } kCases[] = {
      {"ready", LP_PSELECD | LP_PERRORP, ""},
      {"ready, acknowledging, not busy", LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, ""},
      {"out of paper", LP_POUTPA | LP_PSELECD | LP_PERRORP, "out of paper"},
      {"out of paper with its error line", LP_POUTPA | LP_PSELECD, "out of paper"},
      {"out of paper and not selected", LP_POUTPA, "out of paper"},
      {"not selected", LP_PERRORP, "not selected"},
      {"not selected and its error line", LP_PBUSY, "not selected"},
      {"error line alone", LP_PSELECD, "off line"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LinePrinterFault(c.status), c.fault) << c.name;
}

}  // namespace
}  // namespace tillbok
