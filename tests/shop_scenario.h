#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/scripted_device.h"
#include "program/sales_record.h"
#include "tests/scenario.h"

namespace tillbok {

inline const Key kLeft(ArrowLeft);
inline const Key kRight(ArrowRight);

// Scripts from the opening screen's "1" through the main menu: its "1" (the
// entry screen), its "2" (the retrieve menu), and the retrieve menu's "1"
// (browsing from sale 1).
Script ToEntry();
Script ToRetrieval();
Script ToBrowsing();
// Browsing to sale `number`, then "C".
Script ToAlteration(int number);

// Each answer typed and ended with Enter.
Script& Answers(Script& script, const std::vector<std::string_view>& answers);
// Enter at every field of the alteration of a card sale: six customer
// fields, CASH?, four card fields, seven descriptions and prices.
Script& EnterEverywhere(Script& script);

// A run of the register in a shop whose tax rate is 0.08 and whose name is
// CORNER SHOP; no other record file is there until a test stores one.
class ShopScenario : public Scenario {
 protected:
  ShopScenario();

  void StoreTaxRate(double rate);
  // Stores `sales` as SALES.REC's records 1, 2, ...; the running totals are
  // left as they are.
  void StoreSales(const std::vector<SalesRecord>& sales);
  // The same, with DAYTOTAL.REC holding their count and sums.
  void StoreSalesWithDayTotals(const std::vector<SalesRecord>& sales);
  // The bytes of sale `number` as SALES.REC holds it now.
  std::string StoredRecord(int number) const;
};

}  // namespace tillbok
