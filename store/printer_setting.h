#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "program/program.h"
#include "program/record_file.h"

namespace tillbok {

// What the shop prints on: the 80-column line printer, or a receipt printer
// of `width` columns that takes ESC/POS commands and, with `drawer`, opens
// the cash drawer for a cash sale's receipt.
enum class PrinterKind { kLine, kEscPos };
struct PrinterSetting {
  PrinterKind kind = PrinterKind::kLine;
  int width = 80;
  bool drawer = false;

  bool operator==(const PrinterSetting&) const = default;
};

// The widths a receipt printer may have, in columns.
inline constexpr std::array<int, 3> kReceiptWidths{32, 42, 48};
bool IsReceiptWidth(int width);

// PRINTER.REC: the kind as a blank-padded text ("LINE", "ESCPOS"), the width
// as a 4-byte single and a blank, the drawer as "YES" or "NO ". Only what
// EncodePrinterSetting writes decodes; anything else is a damaged file.
inline constexpr int kPrinterLength = 16;
namespace printer_fields {
inline constexpr Field kKind{0, 8};
inline constexpr Field kWidth{8, 5};
inline constexpr Field kDrawer{13, 3};
inline constexpr std::array<Field, 3> kAll{kKind, kWidth, kDrawer};
static_assert(FieldsFillRecord(kAll, kPrinterLength));
}  // namespace printer_fields
inline constexpr RecordFormat kPrinterFile{"PRINTER.REC", kPrinterLength, printer_fields::kAll};

// The record of a setting. A setting no file may hold (an ESC/POS width
// outside kReceiptWidths, a line printer not of 80 columns or with a
// drawer) is the caller's mistake: std::invalid_argument.
std::string EncodePrinterSetting(const PrinterSetting& setting);
// Empty for a record that is not exactly one EncodePrinterSetting wrote.
std::optional<PrinterSetting> DecodePrinterSetting(std::string_view record);

// PRINTER.REC of an open folder as found: the setting (the line printer
// when the file is absent, empty or damaged) and, when it is there but
// cannot be used, why ("16 bytes expected, found 3"; "not a regular file";
// the system's error). Never creates the file, follows no link in its place
// and never waits on a pipe or device.
struct StoredPrinterSetting {
  PrinterSetting setting;
  std::string problem;
};
StoredPrinterSetting ReadStoredPrinterSetting(int folder);

// The setting the register prints by, read afresh for each print from the
// data folder. Leaves the open record file alone; a file it cannot use
// reads as the line printer and stops nothing.
PrinterSetting ReadPrinterSetting(Program& program);

}  // namespace tillbok
