/*
 * Builds the key scripts and record files with which tests drive the register. The script
 * functions build on one another, from the opening screen down to an alteration, while the
 * scenario writes whole files into the run's folder. Files have to be stored before the run that
 * is to read them; StoredRecord reads back what a run left on disk.
 */
#include "tests/shop_scenario.h"

#include "program/record_file.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {

Script ToEntry() { return std::move(Script().Type("11")); }
Script ToRetrieval() { return std::move(Script().Type("12")); }
Script ToBrowsing() { return std::move(Script().Type("121")); }

// Browsing starts at sale 1, so sale 3 takes two presses and sale 1 none.
Script ToAlteration(int number) {
  Script script = ToBrowsing();
  for (int i = 1; i < number; ++i) script.Press(kRight);
  return std::move(script.Type("C"));
}

Script& Answers(Script& script, const std::vector<std::string_view>& answers) {
  for (std::string_view answer : answers) script.Type(answer).Type(kEnter);
  return script;
}

Script& EnterEverywhere(Script& script) {
  // With seven item lines this makes 6 + 1 + 4 + 14 = 25 Enters.
  for (int i = 0; i < 6 + 1 + 4 + 2 * kItemLines; ++i) script.Type(kEnter);
  return script;
}

ShopScenario::ShopScenario() {
  StoreTaxRate(0.08);
  WriteBytes(File("CONAME.REC"), Padded("CORNER SHOP", 74));
}

void ShopScenario::StoreTaxRate(double rate) {
  WriteBytes(File("TAX.REC"), EncodeReal(rate) + std::string(8, ' '));
}

void ShopScenario::StoreSales(const std::vector<SalesRecord>& sales) {
  std::string bytes;
  for (const SalesRecord& sale : sales) bytes += EncodeSale(sale);
  WriteBytes(File("SALES.REC"), bytes);
}

void ShopScenario::StoreSalesWithDayTotals(const std::vector<SalesRecord>& sales) {
  StoreSales(sales);
  double total = 0;
  double tax = 0;
  for (const SalesRecord& sale : sales) {
    total += sale.GrandTotal;
    tax += sale.SalesTax;
  }
  WriteBytes(File("DAYTOTAL.REC"),
             Real(total) + Count(static_cast<double>(sales.size())) + Real(tax));
}

// Records lie end to end, so sale 3 starts after two record lengths. A file that ends before that
// start makes substr throw.
std::string ShopScenario::StoredRecord(int number) const {
  return ReadBytes(File("SALES.REC"))
      .substr(static_cast<std::size_t>(number - 1) * kSalesRecordLength, kSalesRecordLength);
}

}  // namespace tillbok
