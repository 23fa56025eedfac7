// Faults while a sale is saved and printed: the disk refusing each of the
// files of a save, a file replaced by a folder or made read-only, and the
// printer failing on the first, a middle and the last line of a receipt.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/child_process.h"
#include "tests/fatal_report.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

const std::string kEnter = "\r";

// The opening screen's "1", the main menu's "1", a cash sale of one item at
// 10, then `option` on the options line.
Script SaleThen(std::string_view option) {
  Script script = Script().Type("11");
  for (std::string_view answer : {"A", "B", "C", "D", "E", "F", "Y", "ITEM", "10", ""}) {
    script.Type(answer).Type(kEnter);
  }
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

// A device node that refuses every write as a full disk does (/dev/full).
void FullDiskAt(const fs::path& file) {
  fs::remove(file);
  ASSERT_EQ(::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0) << file;
}

TEST_F(SaveFaultTest, DiskFullAtEachFileOfASaveStopsAndKeepsWhatWasWrittenBefore) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a full-disk device node needs root";
  // The files of a save in their order; an exempt sale ("E") writes all four.
  for (std::size_t failing = 0; failing < std::size(kFiles); ++failing) {
    SCOPED_TRACE(kFiles[failing]);
    ResetFiles();
    const std::vector<std::string> before = Stored();
    FullDiskAt(File(kFiles[failing]));
    Script script = SaleThen("E");
    script.Type("S").KeyAfterTheReport();
    EXPECT_EQ(Run(std::move(script)), kExitFatal);
    EXPECT_TRUE(report().starts_with(ReportStart("Disk full"))) << report();
    const std::vector<std::string> after = Stored();
    for (std::size_t file = failing + 1; file < std::size(kFiles); ++file) {
      EXPECT_EQ(after[file], before[file]) << kFiles[file] << " is written only after";
    }
    for (std::size_t file = 0; file < failing; ++file) {
      EXPECT_NE(after[file], before[file]) << kFiles[file] << " was written before";
    }
    // The first sale is never touched, whichever write failed.
    if (failing != 2) {
      EXPECT_EQ(ReadBytes(File("SALES.REC")).substr(0, 647), SampleSaleBytes());
    }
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
    int lines_before;  // printed before the failing one
  } kCases[] = {{"first line", 0}, {"a middle line", 11}, {"last line", 21}};
  Script reference = SaleThen("P");
  ASSERT_EQ(Run(std::move(reference)), std::nullopt);
  const std::string receipt = device().printed();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetFiles();
    Script script = Script().Then([&] { device().FailPrinter(3, c.lines_before); });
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

}  // namespace
}  // namespace tillbok
