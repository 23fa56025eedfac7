#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program/record_file.h"
#include "records/record_files.h"

namespace tillbok {

// How the owner's tools treat one of the register's record files.
struct ShopFile {
  const RecordFormat* format;
  // 0: any number.
  int most_records;
  // A backup may lack it where the shop has one: it is never read back (a
  // search's name), or its absence is a setting of its own (no PRINTER.REC
  // is the line printer), which a restore then brings back.
  bool scratch = false;
};

// Every record file of the register (kRecordFiles), in that list's order.
extern const std::array<ShopFile, kRecordFiles.size()> kShopFiles;

// True for the name of one of the register's record files.
bool IsRecordFileName(std::string_view name);

// What is wrong with a record file of `size` bytes ("1000 bytes: ..."), or
// nothing when its size is a whole number of records within its limit.
std::optional<std::string> SizeProblem(const ShopFile& file, std::uint64_t size);

}  // namespace tillbok
