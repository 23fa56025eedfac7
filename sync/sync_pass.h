#pragma once

#include <iosfwd>

#include "records/till_identity.h"
#include "sync/pg_connection.h"
#include "sync/till_sync.h"

namespace tillbok {

// One sync of the claimed till in the open shop folder: SALES.REC read as it
// stands now (a torn last record, or records past sale 9999, told on `err`
// and not sent), then SendSales. Throws ToolError or DatabaseError.
SyncCounts SyncOnce(PgConnection& database, const TillIdentity& till, int folder,
                    std::ostream& err);

// "tillbok sync: till "Till 1": 3 new, 1 changed, 10 unchanged, 0 marked
// missing".
void TellCounts(std::ostream& out, const TillIdentity& till, const SyncCounts& counts);

}  // namespace tillbok
