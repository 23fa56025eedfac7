/*
 * Builds small shops on disk whose sales and running totals agree, runs the owner's commands on
 * them and puts the results into a form tests can compare. Sales come from numbered recipes; the
 * shop writers encode them one after another into SALES.REC and add up the same sales for the
 * totals files, so the two cannot drift apart. AddTaxedRefund builds on a shop that
 * WriteAgreeingShop has already written. All writers expect the shop folder to exist. RunWords
 * captures a command's status and output, Unwrapped undoes the wrapping of that output, and two
 * FolderSnapshot results taken around a command show whether it changed the folder.
 */
#include "tests/owner_shop_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include "owner/owner_command.h"
#include "owner/wrapped_line.h"
#include "program/record_file.h"
#include "records/running_totals.h"
#include "records/setting_files.h"
#include "store/search_name_file.h"
#include "store/till_identity.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {

// Only text that ends in a line feed counts as a line: "a\n\nb" gives "a" and "", and the
// unfinished "b" is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The table is static, so the span stays valid after the return. The lambdas capture nothing,
// which lets them convert to the plain function pointer in AgreeingShopCase.
std::span<const AgreeingShopCase> AgreeingShops() {
  static const AgreeingShopCase kShops[] = {
      {"an agreeing shop", WriteAgreeingShop},
      {"before the first sale: SALES.REC empty, the rest absent",
       [](const std::filesystem::path& shop) { WriteBytes(shop / "SALES.REC", ""); }},
      {"a taxed refund, whose negative subtotal is not exempt",
       [](const std::filesystem::path& shop) {
         WriteAgreeingShop(shop);
         AddTaxedRefund(shop);
       }},
      {"a till that has synced",
       [](const std::filesystem::path& shop) {
         WriteAgreeingShop(shop);
         WriteBytes(shop / kTillFile.name, EncodeTillIdentity(NewTillIdentity("Front")));
       }},
      {"the folders finished words keep",
       [](const std::filesystem::path& shop) {
         WriteAgreeingShop(shop);
         const auto make = [&](const std::string& folder, std::string_view file,
                               std::string_view bytes) {
           std::filesystem::create_directory(shop / folder);
           WriteBytes(shop / folder / file, bytes);
         };
         // The files in these folders need not match the shop: one is not even a sales record, and
         // the next holds an exempt total of 15.5 where the shop's own is 10.5. The shop still has
         // to count as agreeing.
         make("tillbok-2026-12-22-181500", kSalesFile.name, ReadBytes(shop / kSalesFile.name));
         make("replaced-2026-12-23-101500", kSalesFile.name, "an older SALES.REC");
         make("repaired-2026-12-23-111500", kExemptFile.name, ExemptRecord(15.5));
         // A torn EXEMPT1.REC that a repair made whole: the start of the
         // file it is now, but that agrees.
         make("repaired-2026-12-23-121500", kExemptFile.name,
              ReadBytes(shop / kExemptFile.name).substr(0, 8));
       }},
      {"a tax total a tenth of a cent out, the same to the cent",
       [](const std::filesystem::path& shop) {
         WriteAgreeingShop(shop);
         // The tax total becomes 8.52275 instead of 8.52175; both are 8.52 to the cent. It
         // replaces the record that WriteAgreeingShop has just written, so it must come second.
         WriteBytes(shop / "DAYTOTAL.REC",
                    DayTotalsRecord(kAgreeingSalesTotal, 3, kAgreeingTaxTotal + 0.001));
       }},
      {"empty totals files before the first sale",
       [](const std::filesystem::path& shop) {
         for (const char* file : {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC"}) {
           WriteBytes(shop / file, "");
         }
       }},
  };
  return kShops;
}

// Numbers 2 and 3 alter the sample sale; any other number gives it back as it is.
SalesRecord AgreeingSale(int number) {
  SalesRecord sale = SampleSale();  // 14.75 + 1.25 tax = 16, by card
  if (number == 2) {
    sale.CustomerName = "ANNA LINDQVIST";
    sale.SaleDate = "01-05-2026";
    sale.CashFlag = "YES";
    sale.CardFlag = "NO ";
    // The sample was paid by card, so its card details have to go when the sale turns into a cash
    // one.
    sale.CardType = sale.CardNumber = sale.CardExpiry = sale.DriversLicence = "";
    sale.ItemPrice = {10, 0, 0, 0, 0, 0, 0.5};
    sale.SubTotal = sale.GrandTotal = 10.5;
    sale.SalesTax = 0;
  } else if (number == 3) {
    sale.SaleDate = "02-14-2026";
    // 100 + 0.1 + 0.2 is the subtotal of 100.3, and at the shop's rate of 0.0725 the tax is
    // 7.27175.
    sale.ItemPrice = {100, 0.1, 0, 0, 0, 0, 0.2};
    sale.SubTotal = 100.3;
    sale.SalesTax = 7.27175;
    sale.GrandTotal = 107.57175;
  }
  return sale;
}

// Bytes outside the three fields stay blank. The count is passed as a double but stored in single
// precision, unlike the two totals.
std::string DayTotalsRecord(double sales_total, double count, double tax_total) {
  using namespace day_totals_fields;
  std::string record(kDayTotalsLength, ' ');
  SetField(record, kDaySalesTotal, EncodeReal(sales_total));
  SetField(record, kDaySaleCount, EncodeSingle(count));
  SetField(record, kDayTaxTotal, EncodeReal(tax_total));
  return record;
}

std::string ExemptRecord(double exempt_total) {
  std::string record(kExemptLength, ' ');
  SetField(record, exempt_fields::kExemptTotal, EncodeReal(exempt_total));
  return record;
}

std::string LastSavedRecord(double amount, double sale) {
  using namespace last_saved_fields;
  std::string record(kLastSavedLength, ' ');
  SetField(record, kLastSavedAmount, EncodeReal(amount));
  SetField(record, kLastSavedSale, EncodeSingle(sale));
  return record;
}

// The totals come to 134.07175 in sales and 8.52175 in tax, the same sums as kAgreeingSalesTotal
// and kAgreeingTaxTotal. A change to AgreeingSale therefore needs those constants changed too,
// since AddTaxedRefund and the tenth-of-a-cent case start from them.
void WriteAgreeingShop(const std::filesystem::path& shop) {
  std::string sales;
  double total = 0;
  double tax = 0;
  for (int number = 1; number <= 3; ++number) {
    const SalesRecord sale = AgreeingSale(number);
    sales += EncodeSale(sale);
    total += sale.GrandTotal;
    tax += sale.SalesTax;
  }
  std::string rate(kTaxLength, ' ');
  SetField(rate, kTaxRateField, EncodeReal(0.0725));
  std::string name(kCompanyNameLength, ' ');
  SetField(name, kCompanyNameField, "LINDQVIST HARDWARE");
  std::string searched(kSearchNameLength, ' ');
  SetField(searched, kSearchNameField, "ANNA LINDQVIST");
  const std::pair<std::string_view, std::string> kFiles[] = {
      {kSalesFile.name, sales},
      {kDayTotalsFile.name, DayTotalsRecord(total, 3, tax)},
      {kExemptFile.name, ExemptRecord(AgreeingSale(2).SubTotal)},
      {kLastSavedFile.name, LastSavedRecord(AgreeingSale(3).GrandTotal, 3)},
      {kTaxFile.name, rate},
      {kCompanyNameFile.name, name},
      {kSearchNameFile.name, searched},
  };
  for (const auto& [file, bytes] : kFiles) {
    WriteBytes(shop / file, bytes);
    // Replaces whatever mode the file was created with, so the result does not depend on the
    // umask.
    std::filesystem::permissions(
        shop / file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

// Call it once, after WriteAgreeingShop: it appends to the existing SALES.REC but writes fixed
// totals for four sales. The sales total goes from 134.07175 to 123.34675 and the tax total from
// 8.52175 to 7.79675.
void AddTaxedRefund(const std::filesystem::path& shop) {
  SalesRecord refund = AgreeingSale(3);
  refund.ItemPrice = {-10, 0, 0, 0, 0, 0, 0};
  refund.SubTotal = -10;
  refund.SalesTax = -0.725;
  refund.GrandTotal = -10.725;
  const std::filesystem::path sales = shop / kSalesFile.name;
  WriteBytes(sales, ReadBytes(sales) + EncodeSale(refund));
  WriteBytes(shop / kDayTotalsFile.name, DayTotalsRecord(kAgreeingSalesTotal + refund.GrandTotal, 4,
                                                         kAgreeingTaxTotal + refund.SalesTax));
  WriteBytes(shop / kLastSavedFile.name, LastSavedRecord(refund.GrandTotal, 4));
}

// The number must be from 1 to kDayShopSales, as it indexes the table without a check.
SalesRecord DayShopSale(int number) {
  static const struct {
    const char* date;
    const char* card_type;  // nullptr: paid in cash
    double sub_total;
    double sales_tax;
    double grand_total;
  } kSales[kDayShopSales] = {
      {"03-02-2026", nullptr, 1.005, 0.125, 1.13},
      {"03-02-2026", "VISA", 20.125, 1.4590625, 21.5840625},
      {"03-02-2026", "visa ", 5.005, 0, 5.005},
      {"03-03-2026", "Master  Card", 0.125, 0.005, 0.13},
      {"03-03-2026", "MASTER CARD ", 2.675, 0.194, 2.869},
      {"03-05-2026", nullptr, 10.005, 0, 10.005},
      {"03-05-2026", nullptr, 3, 0.2175, 3.2175},
      {"03-06-2026", "", 4.5, 0.32625, 4.82625},
  };
  const auto& made = kSales[number - 1];
  SalesRecord sale = SampleSale();
  sale.SaleDate = made.date;
  // Tests the pointer, not the text: sale 8 has an empty type and stays a card sale, while nullptr
  // makes a cash sale.
  if (made.card_type) {
    sale.CardType = made.card_type;
  } else {
    sale.CashFlag = "YES";
    sale.CardFlag = "NO ";
    sale.CardType = sale.CardNumber = sale.CardExpiry = sale.DriversLicence = "";
  }
  sale.ItemPrice = {made.sub_total, 0, 0, 0, 0, 0, 0};
  sale.SubTotal = made.sub_total;
  sale.SalesTax = made.sales_tax;
  sale.GrandTotal = made.grand_total;
  return sale;
}

// Writes only the sales and the three totals files; the tax rate, company name and search name
// files are not made.
void WriteDayShop(const std::filesystem::path& shop) {
  std::string sales;
  double total = 0;
  double tax = 0;
  double exempt = 0;
  for (int number = 1; number <= kDayShopSales; ++number) {
    const SalesRecord sale = DayShopSale(number);
    sales += EncodeSale(sale);
    total += sale.GrandTotal;
    tax += sale.SalesTax;
    // The exact comparison works because exempt sales have a literal 0 in the table. Sales 3 and 6
    // qualify, giving 5.005 + 10.005 = 15.01.
    if (sale.SalesTax == 0) exempt += sale.SubTotal;
  }
  WriteBytes(shop / kSalesFile.name, sales);
  WriteBytes(shop / kDayTotalsFile.name, DayTotalsRecord(total, kDayShopSales, tax));
  WriteBytes(shop / kExemptFile.name, ExemptRecord(exempt));
  WriteBytes(shop / kLastSavedFile.name, LastSavedRecord(DayShopSale(2).GrandTotal, 2));
}

CommandResult RunWords(const std::vector<std::string>& words, const std::filesystem::path& shop) {
  std::vector<std::string> texts = words;
  // The program name goes in before any pointer is taken, because inserting can move the strings
  // and leave earlier pointers dangling.
  texts.insert(texts.begin(), "tillbok");
  std::vector<char*> arguments;
  for (std::string& text : texts) arguments.push_back(text.data());
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunOwnerCommand(arguments, out, err, shop);
  return {status, out.str(), err.str()};
}

std::string Unwrapped(const std::string& text) {
  std::string joined;
  for (const std::string& line : Lines(text)) {
    // The width is measured on the line as printed, with its indent, before any joining.
    const std::string marked = Columns(line) > kTerminalColumns ? "<wider than 80 columns> " : "";
    if (line.starts_with("  ") && !joined.empty()) {
      // Turns the line feed that ended the previous piece into the blank between words, so "a b\n
      // c\n" becomes "a b c\n". An indented first line has nothing to join and is kept as it is.
      joined.back() = ' ';
      joined += marked + line.substr(2) + '\n';
    } else {
      joined += marked + line + '\n';
    }
  }
  return joined;
}

// The folder's own mode is not in the snapshot, only what lies inside it. Links to folders are
// listed but not entered.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // lstat describes a link itself, so a link whose target is gone does not matter here.
    struct stat status;
    ::lstat(entry.path().c_str(), &status);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    // Links are tested first because is_directory follows them, and a link to a folder would
    // otherwise be recorded as a folder.
    if (entry.is_symlink()) {
      snapshot[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      snapshot[name] = std::string("folder, mode ") + mode;
    } else {
      snapshot[name] = std::string("mode ") + mode + ": " + ReadBytes(entry.path());
    }
  }
  return snapshot;
}

}  // namespace tillbok
