/*
 * Turns a printer setting into a 16-byte record and back, and reads it from its file. Decoding
 * ends by encoding its result again, so both directions obey the same rule, Holdable.
 * ReadStoredPrinterSetting reports why a file cannot be used, while ReadPrinterSetting passes on
 * only the setting, which is then the default line printer.
 */
#include "store/printer_setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "program/positioned_io.h"
#include "store/file_access.h"

namespace tillbok {

namespace {

using namespace printer_fields;

constexpr int kLineWidth = 80;
constexpr std::string_view kLineKind = "LINE";
constexpr std::string_view kEscPosKind = "ESCPOS";
constexpr std::string_view kYes = "YES";
constexpr std::string_view kNo = "NO";

// A text as `field` holds it.
std::string Padded(std::string_view text, Field field) {
  // Only the field's width counts here, as the buffer holds that field alone: "ESCPOS" in a field
  // of 8 gets two trailing blanks.
  std::string padded(static_cast<std::size_t>(field.width), ' ');
  SetField(padded, Field{0, field.width}, text);
  return padded;
}

// Must be asked before EncodePrinterSetting, which throws where this is false.
bool Holdable(const PrinterSetting& setting) {
  if (setting.kind == PrinterKind::kLine) return setting.width == kLineWidth && !setting.drawer;
  return IsReceiptWidth(setting.width);
}

}  // namespace

bool IsReceiptWidth(int width) {
  return std::ranges::find(kReceiptWidths, width) != kReceiptWidths.end();
}

std::string EncodePrinterSetting(const PrinterSetting& setting) {
  if (!Holdable(setting)) {
    throw std::invalid_argument("no printer setting of that kind, width and drawer");
  }
  std::string record(kPrinterLength, ' ');
  SetField(record, kKind, setting.kind == PrinterKind::kLine ? kLineKind : kEscPosKind);
  SetField(record, kWidth, EncodeSingle(setting.width));
  SetField(record, kDrawer, setting.drawer ? kYes : kNo);
  return record;
}

std::optional<PrinterSetting> DecodePrinterSetting(std::string_view record) {
  if (record.size() != static_cast<std::size_t>(kPrinterLength)) return std::nullopt;
  const double width = DecodeSingle(GetField(record, kWidth));
  // Written as a negation so that a NaN fails too; the range also keeps the cast to int defined.
  if (!(width >= 0 && width <= kLineWidth)) return std::nullopt;
  PrinterSetting setting;
  // Any other text is taken for the line printer at first; the comparison at the end refuses it
  // unless it is exactly the padded "LINE".
  setting.kind = GetField(record, kKind) == Padded(kEscPosKind, kKind) ? PrinterKind::kEscPos
                                                                       : PrinterKind::kLine;
  // A fraction is cut off, 42.5 to 42, and the record encoded from 42 then no longer matches.
  setting.width = static_cast<int>(width);
  setting.drawer = GetField(record, kDrawer) == Padded(kYes, kDrawer);
  // What Encode writes for the setting read, byte for byte, or damage.
  if (!Holdable(setting) || EncodePrinterSetting(setting) != record) return std::nullopt;
  return setting;
}

StoredPrinterSetting ReadStoredPrinterSetting(int folder) {
  StoredPrinterSetting stored;
  OpenedFile file = TryOpenStoredFile(folder, kPrinterFile.name);
  if (file.handle.get() < 0) {
    stored.problem = std::move(file.problem);
    return stored;
  }
  struct stat status;
  if (::fstat(file.handle.get(), &status) != 0) {
    stored.problem = ErrorText(errno);
    return stored;
  }
  const auto wrong_size = [&](long long size) {
    stored.problem =
        std::to_string(kPrinterLength) + " bytes expected, found " + std::to_string(size);
  };
  // An empty file counts like an absent one: the default setting and no problem.
  if (status.st_size == 0) return stored;
  if (status.st_size != kPrinterLength) {
    wrong_size(status.st_size);
    return stored;
  }
  std::string record(kPrinterLength, '\0');
  const IoResult read = ReadAt(file.handle.get(), record, 0);
  if (read.error != 0) {
    stored.problem = ErrorText(read.error);
    return stored;
  }
  // The file may have shrunk since fstat, so the count read is checked as well.
  if (read.count != record.size()) {
    wrong_size(static_cast<long long>(read.count));
    return stored;
  }
  if (const auto setting = DecodePrinterSetting(record)) {
    stored.setting = *setting;
  } else {
    stored.problem = "does not hold a printer setting";
  }
  return stored;
}

PrinterSetting ReadPrinterSetting(Program& program) {
  const std::filesystem::path& data_dir = program.console.data_dir();
  // An empty data folder path stands for the current folder.
  const FileHandle folder(
      ::open(data_dir.empty() ? "." : data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return {};
  return ReadStoredPrinterSetting(folder.get()).setting;
}

}  // namespace tillbok
