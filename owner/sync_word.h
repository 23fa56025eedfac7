#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

#include "program/sync_usage.h"

namespace tillbok {

// `tillbok sync ...`: runs the sync program, tillbok-sync, in this process's
// place with the same arguments (those after the word), so that it gets the
// signals and the exit status. The register itself links no database
// library. The program is taken from beside this one (a build folder), else
// from where it is installed. Returns only when it cannot be run: status 1,
// and why on `err`.
int RunSyncProgram(std::span<const std::string_view> arguments, std::ostream& err);

}  // namespace tillbok
