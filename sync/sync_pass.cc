/*
 * Carries out one pass from the sales file to the database and words what the user is told about
 * it. SyncOnce takes a snapshot, checks that the folder is still the same till's, and only then
 * reports leftovers and hands the snapshot to SendSales. Results go to `out`, warnings to `err`.
 */
#include "sync/sync_pass.h"

#include <ostream>

#include "store/file_access.h"
#include "sync/folder_identity.h"
#include "sync/restore_check.h"
#include "sync/sales_snapshot.h"

namespace tillbok {

namespace {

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

void TellUnverified(std::ostream& err, const PgConnection& database) {
  if (const auto unverified = database.Unverified()) {
    // Flushed at once, so that the warning is out before the caller goes on to the tables and the
    // sales.
    err << "tillbok sync: warning: " << *unverified << '\n';
    err.flush();
  }
}

SyncCounts SyncOnce(PgConnection& database, const TillIdentity& till,
                    const std::filesystem::path& shop, int folder, std::ostream& err) {
  // Read before the two checks below: checked first, a restore that began during the reading would
  // go unnoticed.
  const SalesSnapshot snapshot = ReadSalesSnapshot(folder);
  // The sales are this till's only if no restore began, or came and went,
  // since its identity was read.
  if (const auto in_the_way = RestoreInTheWay(shop)) throw ToolError(*in_the_way);
  // A folder that has lost its identity gives an empty optional, which also differs from `till`
  // and stops the pass.
  if (ReadFolderIdentity(folder) != till) {
    throw ToolError("a restore changed this folder while its sales were read");
  }
  TellSnapshot(err, snapshot);
  return SendSales(database, till, snapshot);
}

}  // namespace tillbok
