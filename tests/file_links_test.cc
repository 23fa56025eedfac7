// Links in place of the settings and running totals files: the main menu's
// reload stops before it reads or writes a byte through them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "program/record_file.h"
#include "tests/fatal_report.h"
#include "tests/scenario.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

using FileLinksTest = Scenario;

// The files of a folder with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename()] = ReadBytes(entry.path());
  }
  return files;
}

TEST_F(FileLinksTest, LinkedRecordFileStopsTheMainMenuAndNothingOutsideChanges) {
  TempDir elsewhere;
  const fs::path outside = elsewhere.path();
  const std::map<std::string, std::string> kept = {
      {"rate", std::string("\x7B\x14\xAE\x47\xE1\x7A\xB4\x3F        ", 16)},
      {"name", std::string(74, 'N')},
      {"secret", "card numbers"},
  };
  for (const auto& [name, bytes] : kept) WriteBytes(outside / name, bytes);

  struct Link {
    const char* file;
    const char* target;  // in `outside`; "gone" is dangling
  };
  const struct {
    const char* name;
    std::vector<Link> links;
  } kCases[] = {
      {"TAX.REC to a file outside", {{"TAX.REC", "rate"}}},
      {"CONAME.REC to a file outside", {{"CONAME.REC", "name"}}},
      {"LASTDOLL.REC dangling", {{"LASTDOLL.REC", "gone"}}},
      {"all three, one dangling",
       {{"TAX.REC", "rate"}, {"CONAME.REC", "secret"}, {"LASTDOLL.REC", "gone"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir())) {
      if (entry.path().extension() == ".REC") fs::remove(entry.path());
    }
    for (const Link& link : c.links) fs::create_symlink(outside / link.target, File(link.file));
    EXPECT_EQ(Run(std::move(Script().Type("1").KeyAfterTheReport())), kExitFatal);
    EXPECT_TRUE(ReportLine(screen()).starts_with(ReportStart(kLinkInPlace)))
        << ReportLine(screen());
    EXPECT_EQ(FilesIn(outside), kept) << "a byte changed or a file appeared outside the folder";
    for (const Link& link : c.links) EXPECT_TRUE(fs::is_symlink(File(link.file))) << link.file;
  }
}

}  // namespace
}  // namespace tillbok
