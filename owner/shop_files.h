#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program/record_file.h"

namespace tillbok {

// A record file of the shop folder and how many records it may hold.
struct ShopFile {
  const RecordFormat* format;
  // 0: any number.
  int most_records;
  // Written by the register and never read back (a search's name), so a
  // backup may lack it where the shop has one.
  bool scratch = false;
};

// The register's seven record files, as their own headers define them.
extern const std::array<ShopFile, 7> kShopFiles;

// True for the name of one of the seven.
bool IsRecordFileName(std::string_view name);

// What is wrong with a record file of `size` bytes ("1000 bytes: ..."), or
// nothing when its size is a whole number of records within its limit.
std::optional<std::string> SizeProblem(const ShopFile& file, std::uint64_t size);

}  // namespace tillbok
