#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/printer_setting.h"

namespace tillbok {

// What follows `tillbok printer` when it is used wrongly, with the words
// that say why; the word then ends with status 2.
class PrinterWordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The setting the words after `tillbok printer` ask for: "line", or
// "escpos", a width of 32, 42 or 48 and perhaps "--drawer" in any order.
// Empty for no words at all (the setting is only shown). Throws
// PrinterWordError.
std::optional<PrinterSetting> ParsePrinterWords(const std::vector<std::string_view>& words);

// The words that set the setting: "line", "escpos 42 --drawer".
std::string PrinterWords(const PrinterSetting& setting);
// Those words and what they mean: "escpos 42 (an ESC/POS receipt printer
// of 42 columns; no cash drawer)".
std::string DescribePrinterSetting(const PrinterSetting& setting);

// Writes PRINTER.REC of `shop` afresh (owner-only, through a temporary file
// renamed onto its name) and returns the setting it held before. The
// register reads it at each print, so no lock is taken. Throws ToolError.
StoredPrinterSetting StorePrinterSetting(const std::filesystem::path& shop,
                                         const PrinterSetting& setting);

}  // namespace tillbok
