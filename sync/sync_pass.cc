/*
 * Joins the reading of the sales file to the sending of it. One pass takes a snapshot of the open
 * folder, tells on the error stream what the snapshot leaves out, and hands the rest to SendSales,
 * whose counts go back to the caller for TellCounts.
 */
#include "sync/sync_pass.h"

#include <ostream>

#include "sync/sales_snapshot.h"

namespace tillbok {

namespace {

// The two conditions are told apart, so one snapshot can give both notices; neither stops the
// pass.
void TellSnapshot(std::ostream& err, const SalesSnapshot& snapshot) {
  if (snapshot.torn_bytes != 0) {
    err << "tillbok sync: SALES.REC ends in a torn record after sale " << snapshot.records() << " ("
        << snapshot.torn_bytes << " of its " << kSalesRecordLength << " bytes), not sent\n";
  }
  if (snapshot.records_past_highest != 0) {
    err << "tillbok sync: SALES.REC has " << snapshot.records_past_highest << " records past sale "
        << kHighestSale << ", not sent\n";
  }
}

}  // namespace

void TellCounts(std::ostream& out, const TillIdentity& till, const SyncCounts& counts) {
  out << "tillbok sync: till \"" << till.name << "\": " << counts.added << " new, "
      << counts.changed << " changed, " << counts.unchanged << " unchanged, " << counts.missing
      << " marked missing\n";
}

SyncCounts SyncOnce(PgConnection& database, const TillIdentity& till, int folder,
                    std::ostream& err) {
  const SalesSnapshot snapshot = ReadSalesSnapshot(folder);
  TellSnapshot(err, snapshot);
  return SendSales(database, till, snapshot);
}

}  // namespace tillbok
