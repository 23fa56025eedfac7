#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tillbok {

// Why nothing may be sent from `shop` now, or nothing: a restore at work
// there (its note is there and it holds the folder's lock), or one that was
// cut off (its note is there but nothing holds the lock), whose folder
// holds files of two times until it is finished or undone.
std::optional<std::string> RestoreInTheWay(const std::filesystem::path& shop);

}  // namespace tillbok
