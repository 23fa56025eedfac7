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

  // The name search: the line typed at its prompt, the name searched for
  // (20 characters, blank-padded), "1" once a match was shown since the scan
  // started from sale 1, and "1" while a match is on the screen ("2" after
  // stepping back from sale 1).
  std::string NameEntry;
  std::string SearchName;
  std::string NameMatchFound;
  std::string NameStep;

  // The date search: how to compare ("MO", "MD", "MDY", "Y") and its caption,
  // the date as typed, "1" once a match was found since the mode prompt,
  // "1" while stepping back from the end of the sales, and 1 while stepping
  // forward again after a backward scan passed sale 1 without a match.
  std::string DateMode;
  std::string DateCaption;
  std::string DateEntry;
  std::string DateMatchFound;
  std::string DateEndReached;
  int DateStartReached = 0;
};

}  // namespace tillbok
