#pragma once

#include <array>

#include "program/record_file.h"
#include "program/sales_record.h"
#include "store/printer_setting.h"
#include "store/search_name_file.h"
#include "store/setting_files.h"
#include "store/till_identity.h"
#include "store/totals_files.h"

namespace tillbok {

// Every record file the register keeps in its folder, as its own header lays
// it out. The owner's backup, restore and check take their files from here:
// a new record file is added to this list beside its header, and
// owner/shop_files.cc then fails to compile until it says how the owner's
// tools treat it.
inline constexpr std::array kRecordFiles{
    &kSalesFile,       &kDayTotalsFile, &kExemptFile, &kLastSavedFile,  &kTaxFile,
    &kCompanyNameFile, &kPrinterFile,   &kTillFile,   &kSearchNameFile,
};

// No two share a name, or the owner's tools would copy one file twice.
static_assert(
    [] {
      for (std::size_t i = 0; i < kRecordFiles.size(); ++i) {
        for (std::size_t j = i + 1; j < kRecordFiles.size(); ++j) {
          if (kRecordFiles[i]->name == kRecordFiles[j]->name) return false;
        }
      }
      return true;
    }(),
    "two record files of one name");

}  // namespace tillbok
