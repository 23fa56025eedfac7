/*
 * Sends bytes through a PrinterPort to ordinary files, a device and named pipes, all reached under
 * the name LPT1 in a temporary folder. The file tests read back what was collected. The pipe tests
 * choose the outcome by what the reader does: absent, open, idle or leaving part way.
 */
#include "console/printer_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/temp_dir.h"

namespace tillbok {
namespace {

using std::chrono::milliseconds;

class PrinterPortTest : public testing::Test {
 protected:
  std::string Printed() const { return ReadBytes(port_path_); }

  // Must stay the first member, since dir_ and then port_path_ are initialised from it in order of
  // declaration.
  TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
  const std::filesystem::path port_path_ = dir_ / "LPT1";
};

TEST_F(PrinterPortTest, AbsentPortBecomesAnOwnerOnlyFileThatCollectsTheBytes) {
  PrinterPort port(port_path_);
  ASSERT_TRUE(port.Send("SALE 1\r\n"));
  // Each Send opens the port anew, so this one shows that reopening keeps the earlier bytes.
  ASSERT_TRUE(port.Send("TOTAL\r\n"));
  EXPECT_EQ(Printed(), "SALE 1\r\nTOTAL\r\n");
  struct stat status;
  ASSERT_EQ(::stat(port_path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PrinterPortTest, ExistingFileIsAppendedTo) {
  WriteBytes(port_path_, "earlier\r\n");
  PrinterPort port(port_path_);
  ASSERT_TRUE(port.Send("later\r\n"));
  EXPECT_EQ(Printed(), "earlier\r\nlater\r\n");
}

TEST_F(PrinterPortTest, FullDeviceIsAFault) {
  // /dev/full can be opened but fails every write with ENOSPC, so the fault comes from the write
  // and not from the open.
  std::filesystem::create_symlink("/dev/full", port_path_);
  PrinterPort port(port_path_);
  EXPECT_FALSE(port.Send("SALE 1\r\n"));
}

TEST_F(PrinterPortTest, PortThatCannotBeOpenedIsAFault) {
  EXPECT_FALSE(PrinterPort(dir_ / "no such folder" / "LPT1").Send("x"));
  // The missing folder failed because opening creates a file but not its parents; here a directory
  // stands at the path itself and cannot be opened for writing.
  std::filesystem::create_directory(port_path_);
  EXPECT_FALSE(PrinterPort(port_path_).Send("x"));
}

TEST_F(PrinterPortTest, NamedPipeWithoutAReaderIsAFaultAtOnce) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PrinterPort(port_path_).Send("SALE 1\r\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PrinterPortTest, NamedPipeWithAReaderGetsTheBytes) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  // The reader must be open before Send, and O_NONBLOCK lets it open while there is no writer yet.
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(PrinterPort(port_path_).Send("SALE 1\r\n"));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "SALE 1\r\n");
  ::close(reader);
}

// Once the pipe is full, write gives EAGAIN and poll waits 100 ms for room that never comes, so
// Send gives up.
TEST_F(PrinterPortTest, StalledDeviceIsAFault) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // More than the pipe holds, and the reader takes none of it.
  EXPECT_FALSE(PrinterPort(port_path_, milliseconds(100)).Send(std::string(1 << 20, 'x')));
  ::close(reader);
}

TEST_F(PrinterPortTest, ReaderLeavingPartWayIsAFaultNotTheEndOfTheProgram) {
  ASSERT_EQ(::mkfifo(port_path_.c_str(), 0600), 0);
  const int reader = ::open(port_path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread leave([reader] {
    std::this_thread::sleep_for(milliseconds(50));
    ::close(reader);
  });
  // The stall limit of 5 s is far longer than the reader's 50 ms, so the reader's leaving ends the
  // send, not the timeout.
  EXPECT_FALSE(PrinterPort(port_path_, std::chrono::seconds(5)).Send(std::string(1 << 20, 'x')));
  // A std::thread destroyed while still joinable would terminate the program.
  leave.join();
}

}  // namespace
}  // namespace tillbok
