#pragma once

#include <filesystem>
#include <iosfwd>

#include "store/till_identity.h"
#include "sync/pg_connection.h"
#include "sync/till_sync.h"

namespace tillbok {

// One sync of the claimed till in the shop folder `shop`, open as `folder`:
// SALES.REC read as it stands now (a torn last record, or records past sale
// 9999, told on `err` and not sent), then SendSales. Throws ToolError, and
// sends nothing, when a restore came while SALES.REC was read, or left
// TILL.REC another till's; or DatabaseError.
SyncCounts SyncOnce(PgConnection& database, const TillIdentity& till,
                    const std::filesystem::path& shop, int folder, std::ostream& err);

// "tillbok sync: till "Till 1": 3 new, 1 changed, 10 unchanged, 0 marked
// missing".
void TellCounts(std::ostream& out, const TillIdentity& till, const SyncCounts& counts);

// "tillbok sync: warning: the connection to ... is not verified ..." when
// it is not (PgConnection::Unverified).
void TellUnverified(std::ostream& err, const PgConnection& database);

}  // namespace tillbok
