#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace tillbok {

// `tillbok sync --watch` in the shop folder `shop`, open as `folder`: one
// sync now, then one each time SALES.REC is written (followed through
// inotify, never polled), until SIGTERM, SIGINT or SIGHUP, which end it
// between syncs with status 0, within about 2 s even while another session
// holds the till's row. Each sync reads TILL.REC afresh, so a
// restored folder syncs as the till it now is. While the database cannot be
// reached, refuses a sync, or a restore is at work or cut off, it says why
// on `err` and tries again after a RetryPause. A till name the database
// refuses ends it (TillClaimRefused).
int WatchSales(const std::string& connection, const std::filesystem::path& shop, int folder,
               std::ostream& out, std::ostream& err);

}  // namespace tillbok
