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

// The agreeing shop's sale 4: a refund of 10.00 with its tax given back
// (-0.725), so a taxed sale of negative amounts, with DAYTOTAL.REC and
// LASTDOLL.REC for it; EXEMPT1.REC is left as it was.
void AddTaxedRefund(const std::filesystem::path& shop);

// Shops whose files agree, each made in an empty folder: the agreeing shop,
// one before its first sale, one with a taxed refund, and ones whose figures
// are the same to the cent.
struct AgreeingShopCase {
  const char* what;
  void (*make)(const std::filesystem::path& shop);
};
std::span<const AgreeingShopCase> AgreeingShops();

// The running totals files' records.
std::string DayTotalsRecord(double sales_total, double count, double tax_total);
std::string ExemptRecord(double exempt_total);
std::string LastSavedRecord(double amount, double sale);

// A shop for the day report: sales 1 to 3 on 2026-03-02 (cash; "VISA",
// altered since, so LASTDOLL.REC names it; "visa ", exempt), 4 and 5 on
// 2026-03-03 ("Master  Card" and "MASTER CARD "), none on 2026-03-04, 6
// and 7 on 2026-03-05 (cash, one exempt) and 8 on 2026-03-06 (by card, no
// type typed). Amounts have half cents, which the receipts round up; the
// running totals files agree with the sales.
void WriteDayShop(const std::filesystem::path& shop);
inline constexpr int kDayShopSales = 8;
SalesRecord DayShopSale(int number);

// What `tillbok WORDS...` did in the shop folder `shop`.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};
// The lines of a word's output, each without its line end.
std::vector<std::string> Lines(const std::string& text);
CommandResult RunWords(const std::vector<std::string>& words, const std::filesystem::path& shop);
// A word's output that keeps within the terminal's 80 columns as the word
// means it: each line wrapped over several (those after the first begin
// with two blanks) joined again. A line wider than 80 columns comes back
// marked "<wider than 80 columns> ", so no comparison passes with it.
std::string Unwrapped(const std::string& text);

// Every file of a folder and the folders in it, by relative path: its bytes
// and mode, or "link to TARGET" for a link. For proving nothing changed.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder);

}  // namespace tillbok
