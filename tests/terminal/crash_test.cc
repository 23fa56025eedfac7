// The built register killed outright (SIGKILL) at every point where a save
// is cut off between its files, and at a random moment: every stored record
// stays whole, no finished save is lost, tillbok repair mends the running
// totals where check finds them cut off, and the next start works with them.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;  // standard output and error
};

// The built program run with `word` in the shop folder, as the owner runs it.
ToolRun RunTool(const fs::path& shop, const char* word) {
  int ends[2];
  if (::pipe(ends) != 0) return {-1, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    if (::chdir(shop.c_str()) == 0) ::execl(TILLBOK_PROGRAM, "tillbok", word, nullptr);
    ::_exit(127);
  }
  ::close(ends[1]);
  std::string out;
  char chunk[512];
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The register's next open of `file` held back, so that a kill then cuts the
// save off just before it writes that file: a read lease makes every open
// for writing wait until the lease is given up, which this does only when it
// goes. Not held where the file system takes no lease.
class HeldOpen {
 public:
  explicit HeldOpen(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_RDLCK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~HeldOpen() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  bool held() const { return fd_ >= 0; }
  // True once a process waits to open the file: the lease is being broken.
  bool WaitForOpen() const {
    for (int tries = 0; tries < 20000; ++tries) {
      if (::fcntl(fd_, F_GETLEASE) == F_UNLCK) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  int fd_;
};

// Told that a process waits on its lease, the holder gets SIGIO, which would
// end it; ignored only while leases are held, so no register inherits that.
class SigioIgnored {
 public:
  SigioIgnored() : previous_(std::signal(SIGIO, SIG_IGN)) {}
  ~SigioIgnored() { std::signal(SIGIO, previous_); }
  SigioIgnored(const SigioIgnored&) = delete;
  SigioIgnored& operator=(const SigioIgnored&) = delete;

 private:
  void (*previous_)(int);
};

// Types a cash sale of one item at 10 up to its options line, as quickly as
// the register takes it; false when the line did not come. (The register's
// Caps Lock is on: lower case typed arrives as capitals.)
bool TypeSale(PtySession& session, int number) {
  const std::string name = "customer " + std::to_string(number);
  for (const std::string& answer :
       {name, std::string("address"), std::string("city"), std::string("st"), std::string("12345"),
        std::string("555"), std::string("y"), std::string("item"), std::string("10"),
        std::string()}) {
    session.Type(answer + "\r");
  }
  const bool shown = session.WaitForText(1, 4, " OPTIONS:");
  if (!shown) {
    for (int row = 1; row <= 25; ++row) std::fprintf(stderr, "%s\n", session.TextFrom(row).c_str());
  }
  return shown;
}

// Where a round's save is cut off: just before it writes a file (held there,
// so the kill comes at that point whatever the timing), or at a random
// moment from its "S" on.
struct Cut {
  const char* name;
  const char* before;  // the file; none: a random moment
  bool exempt;         // an exempt sale, whose save writes EXEMPT1.REC first
};

// Every point between the files of a save, in their order, then one at random.
constexpr Cut kCuts[] = {
    {"the exempt total written, LASTDOLL.REC not", "LASTDOLL.REC", true},
    {"the last saved sale written, SALES.REC not", "SALES.REC", false},
    {"the sale stored, DAYTOTAL.REC not", "DAYTOTAL.REC", false},
    {"a random moment", nullptr, false},
};

TEST(CrashTest, KilledWhileSavingLosesNoFinishedSaleAndTearsNoRecord) {
  TempDir shop;
  CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  WriteBytes(shop.path() / "TAX.REC", EncodeReal(0.08) + std::string(8, ' '));
  std::mt19937 random(20261223);
  int finished = 0;  // sales stored
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.name);
    PtySession session(TILLBOK_PROGRAM, shop.path());
    ASSERT_TRUE(session.WaitForText(1, 1, "╔")) << "the register starts after every kill";
    session.Type("1");
    ASSERT_TRUE(session.WaitForText(2, 69, "Main Menu"));
    session.Type("1");
    ASSERT_TRUE(session.WaitForText(4, 28, "     ENTER SCREEN     "));
    // The running totals count every stored sale, so the sale is announced
    // with the number it will be stored under.
    EXPECT_TRUE(session.WaitForText(6, 16, " " + std::to_string(finished + 1) + " "))
        << session.TextFrom(6);
    if (finished == 0) {
      // One save that finishes, which no later kill may lose: the next
      // sale's number shows on the next screen.
      ASSERT_TRUE(TypeSale(session, finished + 1));
      session.Type("s");
      const std::string next = " " + std::to_string(finished + 2) + " ";
      ASSERT_TRUE(session.WaitForText(6, 16, next)) << session.TextFrom(6);
      ++finished;
    }
    ASSERT_TRUE(TypeSale(session, finished + 1));
    if (cut.exempt) session.Type("e");
    std::optional<SigioIgnored> quiet;
    std::optional<HeldOpen> scanned;
    std::optional<HeldOpen> held;
    if (cut.before) {
      quiet.emplace();
      // The save reads SALES.REC and DAYTOTAL.REC before it writes anything;
      // once it waits on LASTDOLL.REC, its first write but EXEMPT1.REC's,
      // those reads are over.
      if (std::string_view(cut.before) == "LASTDOLL.REC") {
        held.emplace(shop.path() / cut.before);
      } else {
        scanned.emplace(shop.path() / "LASTDOLL.REC");
      }
    }
    session.Type("s");
    if (scanned && scanned->held()) {
      ASSERT_TRUE(scanned->WaitForOpen()) << "the save never opened LASTDOLL.REC";
      held.emplace(shop.path() / cut.before);
      scanned.reset();
    }
    const bool held_open = held && held->held();
    if (held_open) {
      ASSERT_TRUE(held->WaitForOpen()) << "the save never opened " << cut.before;
    } else {
      // From the "S" through its chirp and past the save's four writes.
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 200'000)(random)));
    }
    ::kill(session.pid(), SIGKILL);
    ASSERT_TRUE(session.WaitForExit().has_value());
    held.reset();
    quiet.reset();

    const std::string sales = ReadBytes(shop.path() / "SALES.REC");
    ASSERT_EQ(sales.size() % kSalesRecordLength, 0u) << "a record torn";
    const int stored = static_cast<int>(sales.size() / kSalesRecordLength);
    ASSERT_GE(stored, finished) << "a finished save lost";
    if (held_open) {
      EXPECT_EQ(stored, finished + (std::string_view(cut.before) == "DAYTOTAL.REC" ? 1 : 0));
    }
    for (int number = 1; number <= stored; ++number) {
      const SalesRecord sale = DecodeSale(
          std::string_view(sales).substr((number - 1) * kSalesRecordLength, kSalesRecordLength));
      EXPECT_FALSE(IsFreeRecord(sale)) << "sale " << number;
      EXPECT_TRUE(sale.CustomerName.starts_with("CUSTOMER ")) << "sale " << number;
      EXPECT_EQ(sale.GrandTotal, 10 + 0.08 * 10) << "sale " << number;
    }
    // The killed save counts as finished if it got its record in.
    finished = stored;

    // A save cut off between its files leaves totals that disagree with the
    // sales; repair mends them from the sales and leaves the sales alone.
    const ToolRun check = RunTool(shop.path(), "check");
    if (held_open) {
      EXPECT_EQ(check.status, 1) << "cut off before " << cut.before;
    }
    if (check.status != 0) {
      ASSERT_EQ(check.status, 1) << check.out;
      const ToolRun repair = RunTool(shop.path(), "repair");
      ASSERT_EQ(repair.status, 0) << check.out << repair.out;
      EXPECT_EQ(ReadBytes(shop.path() / "SALES.REC"), sales) << "repair changed a sale";
      const ToolRun again = RunTool(shop.path(), "check");
      ASSERT_EQ(again.out, "all files agree\n") << check.out << repair.out;
    }
  }
}

}  // namespace
}  // namespace tillbok
