#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "records/till_identity.h"

namespace tillbok {

// `tillbok sync --watch`: one sync now, then one each time SALES.REC is
// written (followed through inotify, never polled), until SIGTERM, SIGINT or
// SIGHUP, which end it between syncs with status 0. While the database
// cannot be reached, or refuses a sync, it says why on `err` and tries
// again after a pause that doubles up to a minute. A till name the database
// refuses ends it (TillClaimRefused).
int WatchSales(const std::string& connection, const TillIdentity& till,
               const std::filesystem::path& shop, int folder, std::ostream& out, std::ostream& err);

}  // namespace tillbok
