/*
 * Holds the table of the register's record files and answers from it whether a name belongs to one
 * of them and whether a file's size fits its format and record limit.
 */
#include "owner/shop_files.h"

#include "program/sales_record.h"
#include "records/running_totals.h"
#include "retrieval/name_search.h"
#include "settings/setting_files.h"

namespace tillbok {

const std::array<ShopFile, 7> kShopFiles{{
    {&kSalesFile, kHighestSale},
    {&kDayTotalsFile, 1},
    {&kExemptFile, 1},
    {&kLastSavedFile, 1},
    {&kTaxFile, 1},
    {&kCompanyNameFile, 1},
    // The register writes only record 1, but reads no further than it needs.
    {&kSearchNameFile, 0, true},
}};

bool IsRecordFileName(std::string_view name) {
  for (const ShopFile& file : kShopFiles) {
    if (file.format->name == name) return true;
  }
  return false;
}

// With 647-byte records, 2141 bytes make 3 whole records and 200 bytes over, so record 4 is the
// torn one. An empty file has no records and passes.
std::optional<std::string> SizeProblem(const ShopFile& file, std::uint64_t size) {
  const auto length = static_cast<std::uint64_t>(file.format->length);
  const std::uint64_t records = size / length;
  const std::uint64_t rest = size % length;
  const std::string bytes = std::to_string(size) + " bytes: ";
  if (rest != 0) {
    return bytes + "record " + std::to_string(records + 1) + " is torn, " + std::to_string(rest) +
           " of its " + std::to_string(length) + " bytes";
  }
  // Reached only with whole records, so a file both torn and over its limit is reported as torn.
  if (file.most_records != 0 && records > static_cast<std::uint64_t>(file.most_records)) {
    return bytes + std::to_string(records) + " records, where the register keeps at most " +
           std::to_string(file.most_records);
  }
  return std::nullopt;
}

}  // namespace tillbok
