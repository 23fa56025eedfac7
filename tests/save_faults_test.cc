// Faults while a sale is saved and printed: the disk refusing or failing to
// flush each of the files of a save, a file replaced by a folder or made
// read-only, running totals that a save would make infinite, and the
// printer failing on the first, a middle and the last line of a receipt, or
// taking only part of one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/program_end.h"
#include "owner/shop_repair.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/child_process.h"
#include "tests/fatal_report.h"
#include "tests/flush_watch.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"
#include "tests/shop_scenario.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// The entry screen, a cash sale of one item at 10, then `option` on the
// options line.
Script SaleThen(std::string_view option) {
  Script script = ToEntry();
  Answers(script, {"A", "B", "C", "D", "E", "F", "Y", "ITEM", "10", ""});
  return std::move(script.Type(option));
}

class SaveFaultTest : public Scenario {
 protected:
  SaveFaultTest() { ResetFiles(); }

  // One sale stored, with its totals; whatever a case left is removed first.
  void ResetFiles() {
    for (const char* name : kFiles) {
      std::error_code ignored;
      fs::permissions(File(name), fs::perms::owner_all, ignored);
      fs::remove_all(File(name));
    }
    WriteBytes(File("TAX.REC"), EncodeReal(0.08) + std::string(8, ' '));
    WriteBytes(File("SALES.REC"), SampleSaleBytes());
    WriteBytes(File("DAYTOTAL.REC"), Real(16) + Count(1) + Real(1.25));
    WriteBytes(File("LASTDOLL.REC"), Real(16) + Count(1));
    WriteBytes(File("EXEMPT1.REC"), Real(0));
  }

  // Every record file's bytes, by name.
  std::vector<std::string> Stored() {
    std::vector<std::string> bytes;
    for (const char* name : kFiles) {
      bytes.push_back(fs::is_regular_file(File(name)) ? ReadBytes(File(name)) : "<not a file>");
    }
    return bytes;
  }

  static constexpr const char* kFiles[] = {"EXEMPT1.REC", "LASTDOLL.REC", "SALES.REC",
                                           "DAYTOTAL.REC"};
};

// While alive, every write of the named record file fails as on a full disk.
class FullDiskAt {
 public:
  explicit FullDiskAt(std::string_view name) {
    SetRecordWriteFault([name](std::string_view file) { return file == name ? ENOSPC : 0; });
  }
  ~FullDiskAt() { SetRecordWriteFault(nullptr); }
  FullDiskAt(const FullDiskAt&) = delete;
  FullDiskAt& operator=(const FullDiskAt&) = delete;
};

// The terminal's last line after a stop that cut a save of sale 2 off.
std::string CutOffLine(bool stored) {
  const std::string save = "tillbok: the save of sale 2 was cut off ";
  return stored
             ? save +
                   "after the sale was stored, before the running totals were brought up to "
                   "date: run tillbok repair before the next sale\n"
             : save + "before the sale was stored: run tillbok repair, then enter the sale again\n";
}

TEST_F(SaveFaultTest, DiskFailingAtEachFileOfASaveStopsKeepsWhatWasWrittenAndSaysWhatToDo) {
  static const struct {
    const char* name;
    bool at_flush;  // the write taken and its flush failed; otherwise the write refused
    std::string_view message;
  } kFaults[] = {
      {"disk full", false, "Disk full"},
      {"flush failed", true, "Disk not ready"},
  };
  for (const auto& fault : kFaults) {
    // The files of a save in their order; an exempt sale ("E") writes all four.
    for (std::size_t failing = 0; failing < std::size(kFiles); ++failing) {
      SCOPED_TRACE(std::string(fault.name) + " at " + kFiles[failing]);
      ResetFiles();
      const std::vector<std::string> before = Stored();
      std::optional<FullDiskAt> full;
      std::optional<FlushWatch> flush;
      if (fault.at_flush) {
        flush.emplace(kFiles[failing]);
      } else {
        full.emplace(kFiles[failing]);
      }
      Script script = SaleThen("E");
      script.Type("S").KeyAfterTheReport();
      EXPECT_EQ(Run(std::move(script)), kExitFatal);
      full.reset();
      flush.reset();
      EXPECT_TRUE(report().starts_with(ReportStart(fault.message))) << report();
      const std::vector<std::string> after = Stored();
      for (std::size_t file = failing + 1; file < std::size(kFiles); ++file) {
        EXPECT_EQ(after[file], before[file]) << kFiles[file] << " is written only after";
      }
      EXPECT_EQ(after[failing], before[failing]) << "the failing record is put back whole";
      for (std::size_t file = 0; file < failing; ++file) {
        EXPECT_NE(after[file], before[file]) << kFiles[file] << " was written before";
      }
      // The first sale is never touched, whichever write failed.
      EXPECT_EQ(ReadBytes(File("SALES.REC")).substr(0, 647), SampleSaleBytes());
      // The screen said only the disk's message; the terminal says more.
      const bool stored = failing == 3;
      EXPECT_TRUE(end_notice().ends_with(CutOffLine(stored))) << end_notice();
      if (!stored) continue;
      // The repair it names makes the next sale's number the one it is stored under.
      const RepairDone repair = RepairShop(dir(), std::chrono::system_clock::now());
      fs::remove_all(repair.kept_folder);
      EXPECT_EQ(Run(ToEntry()), std::nullopt);
      EXPECT_EQ(Text(6, 16, 3), " 3 ");
    }
  }
}

TEST_F(SaveFaultTest, AlterationCutOffIsNamedAfterTheEnd) {
  const FullDiskAt full("SALES.REC");
  Script script = ToAlteration(1);
  EnterEverywhere(script).Type("S").KeyAfterTheReport();
  EXPECT_EQ(Run(std::move(script)), kExitFatal);
  EXPECT_TRUE(end_notice().ends_with(
      "tillbok: the alteration of sale 1 was cut off before the sale was stored: run tillbok "
      "repair, then alter the sale again\n"))
      << end_notice();
  EXPECT_EQ(ReadBytes(File("SALES.REC")), SampleSaleBytes());
}

class TotalsLimitTest : public ShopScenario {};

// Each sale's amounts are finite, yet added to the running totals the files
// hold they would not be: such a save is refused as one sale too large is.
TEST_F(TotalsLimitTest, SaveThatWouldMakeARunningTotalInfiniteIsRefusedWithNothingWritten) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  static const struct {
    const char* name;
    double stored_price;                          // of sale 1
    double sales_total, tax_total, exempt_total;  // as the files hold them
    bool alteration;                              // of sale 1, otherwise a new sale
    const char* price;
    bool exempt;
    bool saved;
  } kCases[] = {
      {"sales total", 10, 1.5e308, 0, 0, false, "1E308", false, false},
      {"tax total", 10, 0, 1.79e308, 0, false, "1E308", false, false},
      {"exempt total", 10, 0, 0, 1.5e308, false, "1E308", true, false},
      {"alteration raising the sales total", 10, 1.5e308, 0, 0, true, "1E308", false, false},
      {"alteration raising the exempt total", 10, 0, 0, 1.5e308, true, "1E308", true, false},
      // The totals leave the sale out while it is altered: no overflow.
      {"alteration of a huge sale to another", 1.5e308, 1.62e308, 0, 0, true, "1.6E308", false,
       true},
      // Already infinite (a file from before such saves were refused): the
      // shop still sells, and check and repair see to the file.
      {"sales total infinite already", 10, kInfinity, 0, 0, false, "10", false, true},
  };
  const char* files[] = {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC"};
  const auto contents = [&] {
    std::vector<std::string> bytes;
    for (const char* file : files) bytes.push_back(ReadBytes(File(file)));
    return bytes;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StoreSales({StoredSale("ADAMS", c.stored_price)});
    WriteBytes(File("DAYTOTAL.REC"), Real(c.sales_total) + Count(1) + Real(c.tax_total));
    WriteBytes(File("EXEMPT1.REC"), Real(c.exempt_total));
    WriteBytes(File("LASTDOLL.REC"), Real(10.8) + Count(1));
    const std::vector<std::string> before = contents();
    Script script = c.alteration ? ToAlteration(1) : ToEntry();
    if (c.alteration) {
      // Enter everywhere but at line 1's price.
      for (int i = 0; i < 6 + 1 + 4 + 1; ++i) script.Type(kEnter);
      Answers(script, {c.price});
      for (int i = 0; i < 2 * (kItemLines - 1); ++i) script.Type(kEnter);
    } else {
      Answers(script, {"A", "B", "C", "D", "E", "F", "Y", "ITEM", c.price, ""});
    }
    if (c.exempt) script.Type("E");
    TextScreen after_save;
    script.Type("S").Then([&] { after_save = device().screen(); });
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    if (c.saved) {
      EXPECT_NE(contents(), before);
      EXPECT_EQ(DecodeSale(StoredRecord(c.alteration ? 1 : 2)).ItemPrice[0], std::stod(c.price));
      continue;
    }
    EXPECT_EQ(after_save.TextAt(4, 28, 22), " TOO LARGE: REDO SALE ");
    EXPECT_EQ(after_save.AttributeAt(4, 28), Attribute(31, 4));
    EXPECT_EQ(contents(), before) << "no file is touched";
  }
}

TEST_F(SaveFaultTest, FileThatCannotBeWrittenStopsWithItsMessage) {
  static const struct {
    const char* name;
    const char* file;
    bool folder;  // replaced by a folder; otherwise made read-only
    std::string_view message;
  } kCases[] = {
      {"sales file a folder", "SALES.REC", true, "Path/File access error"},
      {"day totals read-only", "DAYTOTAL.REC", false, "Permission denied"},
      {"last saved read-only", "LASTDOLL.REC", false, "Permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetFiles();
    if (c.folder) {
      fs::remove(File(c.file));
      fs::create_directory(File(c.file));
    } else {
      fs::permissions(File(c.file), fs::perms::owner_read | fs::perms::others_read);
      fs::permissions(dir(), fs::perms::all);
    }
    const std::vector<std::string> before = Stored();
    const std::string report = InChild([&] {
      if (!c.folder && !DropRoot()) return std::string("<could not drop root>");
      Script script = SaleThen("S");
      script.KeyAfterTheReport();
      // A folder in place of SALES.REC stops the main menu already.
      Run(std::move(script));
      return this->report();
    });
    EXPECT_TRUE(report.starts_with(ReportStart(c.message))) << report;
    EXPECT_EQ(Stored()[2], before[2]) << "no sale is lost or torn";
  }
}

TEST_F(SaveFaultTest, PrinterFailingAnywhereInTheReceiptPrintsEachLineOnce) {
  static const struct {
    const char* name;
    int lines_before;   // printed before the failing one
    std::size_t taken;  // of what is left of it, at each of the three faults
  } kCases[] = {
      {"first line", 0, 0},
      {"a middle line", 11, 0},
      {"last line", 21, 0},
      // A device or a full disk that takes part of a line: the rest follows.
      {"part of the empty first line", 0, 1},
      {"part of an item line, three times", 11, 30},
      {"part of the last line", 21, 70},
  };
  Script reference = SaleThen("P");
  ASSERT_EQ(Run(std::move(reference)), std::nullopt);
  const std::string receipt = device().printed();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetFiles();
    Script script = Script().Then([&] { device().FailPrinter(3, c.lines_before, c.taken); });
    Script sale = SaleThen("P");
    for (auto& step : sale.steps()) script.steps().push_back(std::move(step));
    script.Type("x").Type("y").Type("z");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    EXPECT_EQ(device().printed(), receipt);
    EXPECT_EQ(device().printer_faults(), 3);
    EXPECT_EQ(device().bells().size(), 1u + 3 * 2) << "options line, two per failure";
    EXPECT_EQ(fs::file_size(File("SALES.REC")), 2u * 647) << "stored before the printing";
  }
}

// What a SIGTERM handler saw of DAYTOTAL.REC when the signal was delivered.
char day_totals_path[PATH_MAX];
char day_totals_seen[64];
volatile std::sig_atomic_t day_totals_seen_length = -1;

void NoteDayTotals(int) {
  const int fd = ::open(day_totals_path, O_RDONLY);
  day_totals_seen_length = fd < 0 ? -1 : ::read(fd, day_totals_seen, sizeof day_totals_seen);
  if (fd >= 0) ::close(fd);
}

TEST_F(SaveFaultTest, StopFromOutsideDuringASaveWaitsUntilTheDayTotalsAreWritten) {
  const std::string before = ReadBytes(File("DAYTOTAL.REC"));
  const std::string seen = InChild([&] {
    std::strncpy(day_totals_path, File("DAYTOTAL.REC").c_str(), sizeof day_totals_path - 1);
    struct sigaction on_stop {};
    on_stop.sa_handler = NoteDayTotals;
    ::sigaction(SIGTERM, &on_stop, nullptr);
    // A read lease on LASTDOLL.REC, the first file this save writes: the
    // save's open of it waits until the lease is given up, and the helper,
    // told of the open by SIGIO, sends SIGTERM before it gives it up. So the
    // signal arrives while the save is under way, whatever the timing.
    int lease = -1;
    std::atomic<bool> lease_broken = false;
    std::atomic<bool> give_up = false;
    std::thread helper;
    Script script = SaleThen("");
    script.Then([&] {
      sigset_t helper_only;
      sigemptyset(&helper_only);
      sigaddset(&helper_only, SIGIO);
      sigaddset(&helper_only, SIGTERM);
      ::pthread_sigmask(SIG_BLOCK, &helper_only, nullptr);
      lease = ::open(File("LASTDOLL.REC").c_str(), O_RDONLY);
      if (lease >= 0 && ::fcntl(lease, F_SETLEASE, F_RDLCK) == 0) {
        helper = std::thread([&] {
          sigset_t io;
          sigemptyset(&io);
          sigaddset(&io, SIGIO);
          int signal = 0;
          ::sigwait(&io, &signal);
          if (give_up) return;
          ::kill(::getpid(), SIGTERM);
          lease_broken = true;
          ::fcntl(lease, F_SETLEASE, F_UNLCK);
        });
      }
      // SIGTERM comes to this thread, SIGIO only to the helper.
      sigset_t stop;
      sigemptyset(&stop);
      sigaddset(&stop, SIGTERM);
      ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    });
    script.Type("S");
    const std::optional<int> status = Run(std::move(script));
    if (!helper.joinable()) return std::string("<no lease>");
    if (!lease_broken) {
      give_up = true;
      ::pthread_kill(helper.native_handle(), SIGIO);
    }
    helper.join();
    if (status.has_value()) return std::string("<the program ended>");
    if (!lease_broken) return std::string("<the save never opened LASTDOLL.REC>");
    if (day_totals_seen_length < 0) return std::string("<SIGTERM not delivered>");
    return std::string(day_totals_seen, static_cast<std::size_t>(day_totals_seen_length));
  });
  if (seen == "<no lease>") GTEST_SKIP() << "this file system takes no leases";
  const std::string after = ReadBytes(File("DAYTOTAL.REC"));
  EXPECT_NE(after, before) << "the sale was saved";
  EXPECT_EQ(seen, after) << "the signal came through only once DAYTOTAL.REC was written";
}

}  // namespace
}  // namespace tillbok
