#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program/record_file.h"
#include "store/record_files.h"

namespace tillbok {

// What a restore does with a record file of the shop's that the backup
// lacks.
enum class WithoutBackup {
  kRefused,     // the restore is refused: the shop would lose it
  kMovedAside,  // it goes with the others: never read back (a search's name)
  kKept,        // it stays: the folder's own, not a moment's (the till, the printer)
};

// How the owner's tools treat one of the register's record files.
struct ShopFile {
  const RecordFormat* format;
  // 0: any number.
  int most_records;
  WithoutBackup without_backup = WithoutBackup::kRefused;
};

// Every record file of the register (kRecordFiles), in that list's order.
extern const std::array<ShopFile, kRecordFiles.size()> kShopFiles;

// True for the name of one of the register's record files.
bool IsRecordFileName(std::string_view name);

// What is wrong with a record file of `size` bytes ("1000 bytes: ..."), or
// nothing when its size is a whole number of records within its limit.
std::optional<std::string> SizeProblem(const ShopFile& file, std::uint64_t size);

// The register makes SALES.REC, empty, on its first run, so a folder without
// one is not a shop. Throws ToolError there.
void RequireSalesFile(int shop_folder);

}  // namespace tillbok
