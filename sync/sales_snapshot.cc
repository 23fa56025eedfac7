#include "sync/sales_snapshot.h"

#include <cerrno>

#include "store/file_access.h"
#include "store/sales_scan.h"

namespace tillbok {

SalesSnapshot ReadSalesSnapshot(int shop_folder) {
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  if (sales.get() < 0) ThrowError(kSalesFile.name, ENOENT);
  SalesSnapshot snapshot;
  // Room for the records as the file stands, so they are copied once.
  snapshot.bytes.reserve(static_cast<std::size_t>(MeasureSales(sales.get()).records) *
                         kSalesRecordLength);
  const SalesFileEnd end =
      ScanSales(sales.get(), [&](int, std::string_view record) { snapshot.bytes.append(record); });
  snapshot.torn_bytes = end.torn_bytes;
  snapshot.records_past_highest = end.records_past_highest;
  return snapshot;
}

}  // namespace tillbok
