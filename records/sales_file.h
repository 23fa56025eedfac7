#pragma once

#include <functional>
#include <string_view>

#include "program/program.h"
#include "program/sales_record.h"

namespace tillbok {

// Sale `number` (1 or more) of SALES.REC; past the stored sales, all zero
// bytes. Opens the file (closing any other) and closes it again.
SalesRecord ReadSale(Program& program, int number);
// Rewrites every byte of record `number` with the sale; opens and closes.
void WriteSale(Program& program, int number, const SalesRecord& sale);

// A sale as a walk over SALES.REC meets it, not decoded.
struct WalkedSale {
  int number;
  // Its kSalesRecordLength bytes, zeros where the file ends.
  std::string_view bytes;
  // The file holds only its first bytes (a write cut off).
  bool torn;
};

// The one walk over the stored sales: from sale `from`, one by one in the
// direction of `step` (+1 or -1), the first sale of the open SALES.REC
// `sales` for which `stop` is true; kHighestSale + 1 when a forward walk
// passes 9999 (as if a free record stood there), 0 when a backward walk
// passes sale 1. The file is read many sales at a time, so a walk over all
// of it costs little more than one read, each block under the shared lock
// on its bytes that every reader of SALES.REC takes (ReadSalesLocked). Fails as RecordFile does; a
// step other than +1 or -1, or a file of other records, is the caller's mistake
// (std::invalid_argument).
int WalkSales(RecordFile& sales, int from, int step,
              const std::function<bool(const WalkedSale&)>& stop);

}  // namespace tillbok
