#pragma once

#include <stdexcept>

#include "store/till_identity.h"
#include "sync/pg_connection.h"
#include "sync/sales_snapshot.h"

namespace tillbok {

// The database holds the till's name for another folder, or its identifier
// under another name: sending would mix two tills' sale numbers.
class TillClaimRefused : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// Enters the till in the database's list of tills, or finds it there under
// its own identifier. Throws TillClaimRefused, or DatabaseError.
void ClaimTill(PgConnection& database, const TillIdentity& till);

// True when the database lists a till of this identifier.
bool TillIsKnown(PgConnection& database, const std::string& till_id);

// What one sync did.
struct SyncCounts {
  int added = 0;      // sales the database did not have
  int changed = 0;    // sales altered since they were sent, or back again
  int unchanged = 0;  // sales sent before as they are now
  int missing = 0;    // sales the folder no longer holds, marked so
};

// Sends the claimed till's sales that the database lacks or holds otherwise
// than the snapshot, keeping what a changed row held before in
// tillbok.replaced_sales, and marks those it holds that the snapshot lacks;
// in one transaction: a sync cut off anywhere leaves the database as it
// was, and the next one does the whole work. Throws DatabaseError.
SyncCounts SendSales(PgConnection& database, const TillIdentity& till,
                     const SalesSnapshot& snapshot);

}  // namespace tillbok
