// What the terminal is told once the register has ended: the screen's report
// again, the file and system error behind it, and the printer's last fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console/program_end.h"
#include "console/screen_image.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "shell/run_program.h"
#include "tests/child_process.h"
#include "tests/fatal_report.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

class EndNoticeTest : public Scenario {
 protected:
  // Runs the register to its end on a device of this test's own, which stays
  // to be looked at; a script that runs out ends it as a quit would not.
  ProgramOutcome Finish(Script script) {
    device_.emplace(std::move(script));
    try {
      return RunProgram(*device_, dir());
    } catch (const ScriptEnded&) {
      return {-1, "<waited for a key>"};
    }
  }

  // One stored sale with its totals, to browse and print.
  void StoreOneSale() {
    WriteBytes(File("TAX.REC"), EncodeReal(0.08) + std::string(8, ' '));
    WriteBytes(File("SALES.REC"), EncodeSale(StoredSale("ADAMS", 10)));
    WriteBytes(File("DAYTOTAL.REC"), Real(10.8) + Count(1) + Real(0.8));
  }

  std::string Folder() const { return dir().string(); }

  std::optional<ScriptedDevice> device_;
};

// The screen keeps its report word for word; only the copy told after the
// end names the file, its folder and the system's error.
TEST_F(EndNoticeTest, FolderThatMayNotBeWrittenIsNamedAfterTheEnd) {
  fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  const std::string told = InChild([&] {
    if (!DropRoot()) return std::string("<could not drop root>");
    const ProgramOutcome outcome = Finish(std::move(Script().Type("1").KeyAfterTheReport()));
    const std::string screen_report = ReportLine(device_->screen());
    if (!screen_report.starts_with(outcome.report)) return "<screen: " + screen_report + ">";
    return EndNotice(outcome);
  });
  fs::permissions(dir(), fs::perms::owner_all);
  const std::string report_start = "tillbok: " + ReportStart("Permission denied");
  ASSERT_TRUE(told.starts_with(report_start)) << told;
  const std::string cause = "LASTDOLL.REC in " + Folder() + ": Permission denied";
  EXPECT_EQ(told.substr(told.find('\n') + 1), "tillbok: " + cause + "\n");
}

TEST_F(EndNoticeTest, ImageThatCannotBeShownIsNamedAfterTheEnd) {
  const std::string image = BuiltImage("INITIAL.000");
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string_view message;
    std::string what;
  } kCases[] = {
      {"missing", [](const fs::path& path) { fs::remove(path); }, "File not found",
       "No such file or directory"},
      {"shorter than its stated length",
       [&](const fs::path& path) { WriteBytes(path, image.substr(0, kImageHeaderBytes + 480)); },
       "Bad file mode", "cut short: 487 bytes of the 4007 its header gives"},
      {"shorter than its header",
       [](const fs::path& path) { WriteBytes(path, std::string_view("\xFD\x00\xB8", 3)); },
       "Bad file mode", "cut short: 3 bytes, less than its 7-byte header"},
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "Bad file mode",
       "not an ordinary file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(File("INITIAL.000"));
    c.make(File("INITIAL.000"));
    const ProgramOutcome outcome = Finish(std::move(Script().KeyAfterTheReport()));
    EXPECT_EQ(outcome.status, kExitFatal);
    EXPECT_TRUE(outcome.report.starts_with(ReportStart(c.message))) << outcome.report;
    EXPECT_EQ(outcome.cause, "INITIAL.000 in " + Folder() + ": " + c.what);
    EXPECT_EQ(EndNotice(outcome),
              "tillbok: " + outcome.report + "\ntillbok: " + outcome.cause + "\n");
  }
}

// The printer's message on the screen cannot say why the printer failed; the
// terminal is told once the register ends, however it ends.
TEST_F(EndNoticeTest, PrinterFaultIsToldOnceAfterTheRegisterEnds) {
  StoreOneSale();
  const struct {
    const char* name;
    int faults;
    const char* end;  // keys after the print
    int status;
  } kCases[] = {
      {"quit after two faults", 2, "Q", kExitQuit},
      {"fatal stop after a fault", 1, "M", kExitFatal},
      {"quit with none", 0, "Q", kExitQuit},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Script script = Script().Type("121").Then([&] { device_->FailPrinter(c.faults, 5); });
    script.Type("P").Type(std::string(static_cast<std::size_t>(c.faults), 'x'));
    // The main menu's reload then stops on a folder in place of a file.
    if (c.status == kExitFatal) {
      script.Then([&] {
        fs::remove(File("LASTDOLL.REC"));
        fs::create_directory(File("LASTDOLL.REC"));
      });
    }
    script.Type(c.end).KeyAfterTheReport();
    const ProgramOutcome outcome = Finish(std::move(script));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(device_->printer_faults(), c.faults);
    std::string told;
    if (c.status == kExitFatal)
      told = "tillbok: " + outcome.report + "\ntillbok: " + outcome.cause + "\n";
    if (c.faults > 0)
      told += "tillbok: the printer failed: " + std::string(kScriptedPrinterFault) + "\n";
    EXPECT_EQ(EndNotice(outcome), told);
    fs::remove_all(File("LASTDOLL.REC"));
  }
}

// Record prints and the totals report reach the printer through the same
// recovery as the receipt: a line taken in part is finished, never repeated.
TEST_F(EndNoticeTest, ListingTakenInPartIsPrintedOnce) {
  StoreOneSale();
  ASSERT_EQ(Finish(std::move(Script().Type("121A").Type("Q"))).status, kExitQuit);
  const std::string listing = device_->printed();
  static const struct {
    const char* name;
    int lines_before;
    std::size_t taken;
  } kCases[] = {{"a record line", 9, 25}, {"a totals report line", 21 + 3, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Script script =
        Script().Type("121").Then([&] { device_->FailPrinter(2, c.lines_before, c.taken); });
    script.Type("A").Type("xy").Type("Q");
    ASSERT_EQ(Finish(std::move(script)).status, kExitQuit);
    EXPECT_EQ(device_->printer_faults(), 2);
    EXPECT_EQ(device_->printed(), listing);
  }
}

}  // namespace
}  // namespace tillbok
