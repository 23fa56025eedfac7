// The whole register on the scripted device, driven by random keys over small
// random record files: no crash, no sanitizer report, and the files it keeps
// only grow, with every stored sale whole.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/scripted_device.h"
#include "program/sales_record.h"
#include "shell/run_program.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tillbok::Key;

// The keys a clerk could press, so that random bytes reach every screen.
const std::vector<Key> kKeys = {
    "1",
    "2",
    "3",
    "4",
    "0",
    "5",
    ".",
    "-",
    "E",
    "S",
    "P",
    "R",
    "M",
    "Q",
    "C",
    "A",
    "K",
    "X",
    "Y",
    "N",
    "q",
    "m",
    "x",
    "y",
    "n",
    "MO",
    "MDY",
    " ",
    "\r",
    "\r",
    "\r",
    "\b",
    "\t",
    "\x1b",
    Key(tillbok::ArrowLeft),
    Key(tillbok::ArrowRight),
    Key(tillbok::UnknownKey),
    tillbok::FunctionKey(1),
};

constexpr const char* kRecordFiles[] = {"SALES.REC",    "DAYTOTAL.REC", "EXEMPT1.REC",
                                        "LASTDOLL.REC", "TAX.REC",      "CONAME.REC"};

// One folder with the screen images for every run; the record files and the
// printer are removed between runs.
const fs::path& Shop() {
  static tillbok::TempDir dir;
  static const bool filled = [] {
    for (const auto& image : fs::directory_iterator(TILLBOK_SCREENS_DIR)) {
      fs::copy_file(image.path(), dir.path() / image.path().filename());
    }
    return true;
  }();
  (void)filled;
  return dir.path();
}

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error ? 0 : size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& shop = Shop();
  for (const char* name : kRecordFiles) fs::remove(shop / name);
  fs::remove(shop / "TEMP.REC");
  fs::remove(shop / "LPT1");
  // The first bytes say how long each record file is and give its bytes
  // (whole sales of random bytes, so some are free and some are not).
  std::size_t at = 0;
  std::vector<std::uintmax_t> before;
  for (const char* name : kRecordFiles) {
    std::size_t length = at < size ? data[at++] % 8 : 0;
    if (std::string_view(name) == "SALES.REC") length *= tillbok::kSalesRecordLength;
    length = std::min(length, size - at);
    tillbok::WriteBytes(shop / name,
                        std::string_view(reinterpret_cast<const char*>(data + at), length));
    at += length;
    before.push_back(length);
  }
  tillbok::Script script;
  for (; at < size; ++at) script.Press(kKeys[data[at] % kKeys.size()]);
  tillbok::ScriptedDevice device(std::move(script));
  try {
    tillbok::RunProgram(device, shop);
  } catch (const tillbok::ScriptEnded&) {
  }
  for (std::size_t i = 0; i < std::size(kRecordFiles); ++i) {
    if (SizeOf(shop / kRecordFiles[i]) < before[i]) __builtin_trap();
  }
  const std::uintmax_t sales = SizeOf(shop / "SALES.REC");
  if (before[0] % tillbok::kSalesRecordLength == 0 && sales % tillbok::kSalesRecordLength != 0) {
    __builtin_trap();
  }
  return 0;
}
