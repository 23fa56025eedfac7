#include "store/shop_files.h"

#include "store/file_access.h"

namespace tillbok {

constexpr std::array<ShopFile, kRecordFiles.size()> kShopFiles{{
    {&kSalesFile, kHighestSale},
    {&kDayTotalsFile, 1},
    {&kExemptFile, 1},
    {&kLastSavedFile, 1},
    {&kTaxFile, 1},
    {&kCompanyNameFile, 1},
    // A backup made before the printer was set, or before the first sync,
    // lacks them; the folder keeps its printer and stays the same till.
    {&kPrinterFile, 1, WithoutBackup::kKept},
    {&kTillFile, 1, WithoutBackup::kKept},
    // The register writes only record 1, but reads no further than it needs.
    {&kSearchNameFile, 0, WithoutBackup::kMovedAside},
}};

// A record file added to kRecordFiles has no row here (or the rows are out
// of its order) until one says how backup, restore and check treat it.
static_assert(
    [] {
      for (std::size_t i = 0; i < kRecordFiles.size(); ++i) {
        if (kShopFiles[i].format != kRecordFiles[i]) return false;
      }
      return true;
    }(),
    "each record file of kRecordFiles needs its row in kShopFiles, in that order");

bool IsRecordFileName(std::string_view name) {
  for (const RecordFormat* format : kRecordFiles) {
    if (format->name == name) return true;
  }
  return false;
}

std::optional<std::string> SizeProblem(const ShopFile& file, std::uint64_t size) {
  const auto length = static_cast<std::uint64_t>(file.format->length);
  const std::uint64_t records = size / length;
  const std::uint64_t rest = size % length;
  const std::string bytes = std::to_string(size) + " bytes: ";
  if (rest != 0) {
    return bytes + "record " + std::to_string(records + 1) + " is torn, " + std::to_string(rest) +
           " of its " + std::to_string(length) + " bytes";
  }
  if (file.most_records != 0 && records > static_cast<std::uint64_t>(file.most_records)) {
    return bytes + std::to_string(records) + " records, where the register keeps at most " +
           std::to_string(file.most_records);
  }
  return std::nullopt;
}

void RequireSalesFile(int shop_folder) {
  if (OpenStoredFile(shop_folder, kSalesFile.name).get() < 0) {
    throw ToolError("there is no " + std::string(kSalesFile.name) +
                    " here (is this the shop folder?)");
  }
}

}  // namespace tillbok
