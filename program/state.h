#pragma once

#include <cstdint>
#include <string>

#include "program/sales_record.h"

namespace tillbok {

// No sale is under alteration.
inline constexpr int kNoAlteredSale = 11111;

// The program-wide values the screens share. `ResetState` puts back a fresh
// State, so every field's initial value is its reset value (0 or empty).
struct State {
  double TaxRate = 0;
  std::string CompanyName;

  double DaySalesTotal = 0;
  std::int16_t DaySaleCount = 0;
  double DayTaxTotal = 0;
  double WorkTaxTotal = 0;
  double ExemptTotal = 0;

  double LastSavedAmount = 0;
  int LastSavedSale = 0;
  int NewSaleNumber = 0;
  int CurrentSale = 0;
  int AlteredSale = 0;
  int ReceiptSale = 0;
  int PrintsOnPage = 0;

  // The sale being typed on the entry form: each answer as typed (cut to its
  // field only when stored), the prices and the three totals.
  SalesRecord EntryForm;
  // Each asked field's answer as it stood when the options line was last
  // shown: what Enter keeps in a Redo pass.
  SalesRecord RedoAnswer;
  // "2" after "X" at City or State: State and Zip are blanked, not asked.
  std::string CitySkipMark;
  // "1" after "X" at an item text: that line's price is 0, not asked.
  std::string SkipPriceMark;

  // The sale in SALES.REC's record buffer while a record screen shows it or
  // an alteration works on it: what the record view shows and prints, and
  // the old amounts an altered sale's save compares with.
  SalesRecord SaleBuffer;

  std::string EntryMode;
  std::string DateKey;
  std::string OptionKey;
  std::string ManualOrigin;
  std::string NameSearchMode;
  std::string DateSearchMode;
};

}  // namespace tillbok
