/*
 * Turns command words into a printer setting, turns a setting back into words, and replaces the
 * setting stored in a shop folder. Parsing touches no file and throws at the first word it cannot
 * place, so a caller that parses before storing leaves the old record alone on bad input. The
 * description for people starts with the same words the parser takes, so what is shown can be
 * typed back.
 */
#include "owner/printer_word.h"

#include <charconv>

#include "store/file_access.h"
#include "store/replacing_file.h"

namespace tillbok {

namespace {

constexpr std::string_view kWidths = "a width of 32, 42 or 48 columns";

// from_chars stops at the first character that is no digit, so the end is checked too: "42mm"
// yields 42 but is refused. Empty text comes back as an error code.
int Width(std::string_view text) {
  int width = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
  if (error != std::errc() || end != text.data() + text.size() || !IsReceiptWidth(width)) {
    throw PrinterWordError("escpos needs " + std::string(kWidths) + ", not \"" + std::string(text) +
                           "\"");
  }
  return width;
}

}  // namespace

std::optional<PrinterSetting> ParsePrinterWords(const std::vector<std::string_view>& words) {
  if (words.empty()) return std::nullopt;
  PrinterSetting setting;
  if (words[0] == "line") {
    if (words.size() > 1) {
      throw PrinterWordError(words[1] == "--drawer"
                                 ? "--drawer goes with escpos, whose printer opens the drawer"
                                 : "line takes nothing after it");
    }
    return setting;
  }
  if (words[0] != "escpos") {
    throw PrinterWordError("no printer \"" + std::string(words[0]) + "\": line or escpos");
  }
  setting.kind = PrinterKind::kEscPos;
  bool width_given = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    // A second --drawer fails this test and, as it starts with a dash, the next one too, so it
    // ends in the error below, as a second width does.
    if (words[i] == "--drawer" && !setting.drawer) {
      setting.drawer = true;
    } else if (!width_given && !words[i].starts_with("-")) {
      setting.width = Width(words[i]);
      width_given = true;
    } else {
      throw PrinterWordError("escpos takes a width and --drawer, not \"" + std::string(words[i]) +
                             "\"");
    }
  }
  if (!width_given) throw PrinterWordError("escpos needs " + std::string(kWidths));
  return setting;
}

std::string PrinterWords(const PrinterSetting& setting) {
  if (setting.kind == PrinterKind::kLine) return "line";
  return "escpos " + std::to_string(setting.width) + (setting.drawer ? " --drawer" : "");
}

std::string DescribePrinterSetting(const PrinterSetting& setting) {
  if (setting.kind == PrinterKind::kLine) {
    return PrinterWords(setting) + " (an 80-column line printer, lines ended by CR LF)";
  }
  return PrinterWords(setting) + " (an ESC/POS receipt printer of " +
         std::to_string(setting.width) + " columns; " +
         (setting.drawer ? "a cash sale's receipt opens the cash drawer" : "no cash drawer") + ")";
}

StoredPrinterSetting StorePrinterSetting(const std::filesystem::path& shop,
                                         const PrinterSetting& setting) {
  const FileHandle folder = OpenFolder(shop, true);
  // Read before Commit puts the new record under the name, as the old setting is gone from there
  // afterwards.
  StoredPrinterSetting before = ReadStoredPrinterSetting(folder.get());
  ReplacingFile file(shop / kPrinterFile.name);
  file.Write(EncodePrinterSetting(setting));
  file.Commit();
  return before;
}

}  // namespace tillbok
