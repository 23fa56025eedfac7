#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "program/sales_record.h"

namespace tillbok {

// Three sales whose running totals files agree with them: sale 1 taxed and
// paid by card, sale 2 exempt, sale 3 taxed; LASTDOLL.REC names sale 3. All
// seven record files are written, mode 0600.
void WriteAgreeingShop(const std::filesystem::path& shop);
SalesRecord AgreeingSale(int number);
// The agreeing shop's running figures.
inline constexpr double kAgreeingSalesTotal = 16 + 10.5 + 107.57175;
inline constexpr double kAgreeingTaxTotal = 1.25 + 7.27175;

// Shops whose files agree, each made in an empty folder: the agreeing shop,
// one before its first sale, and ones whose figures are the same to the cent.
struct AgreeingShopCase {
  const char* what;
  void (*make)(const std::filesystem::path& shop);
};
std::span<const AgreeingShopCase> AgreeingShops();

// The running totals files' records.
std::string DayTotalsRecord(double sales_total, double count, double tax_total);
std::string ExemptRecord(double exempt_total);
std::string LastSavedRecord(double amount, double sale);

// What `tillbok WORDS...` did in the shop folder `shop`.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};
// The lines of a word's output, each without its line end.
std::vector<std::string> Lines(const std::string& text);
CommandResult RunWords(const std::vector<std::string>& words, const std::filesystem::path& shop);

// Every file of a folder and the folders in it, by relative path: its bytes
// and mode, or "link to TARGET" for a link. For proving nothing changed.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder);

}  // namespace tillbok
