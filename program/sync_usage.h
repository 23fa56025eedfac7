#pragma once

#include <string_view>

namespace tillbok {

// How `tillbok sync` is used: the register's list of words and the sync
// program's messages both tell it, and neither includes the other's files.
inline constexpr std::string_view kSyncUsage = "sync [DATABASE] [--till NAME] [--watch]";

}  // namespace tillbok
