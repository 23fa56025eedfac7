#include "sync/sales_snapshot.h"

#include <algorithm>
#include <cerrno>

#include "program/record_lock.h"
#include "store/file_access.h"
#include "store/sales_scan.h"

namespace tillbok {

namespace {

// Records read under one shared lock: the register's save of a sale waits
// at most for the read of this many, a fraction of a millisecond.
constexpr int kRecordsPerLock = 512;

// The file's make-up with a torn end measured under a shared lock on the
// record it falls in. A save appending a sale holds that record's bytes
// until they are all written, so a tail still torn under the lock is a save
// cut off, not one at work.
SalesFileEnd MeasureUnderLock(int sales) {
  SalesFileEnd end = MeasureSales(sales);
  // Each new look follows a save that began meanwhile; saves are a clerk's
  // few a minute, so a few looks settle it.
  for (int look = 0; look < 4 && end.torn_bytes != 0; ++look) {
    const std::uint64_t tail = end.size - end.torn_bytes;
    {
      const RecordLock lock(sales, RecordLock::kShared, static_cast<off_t>(tail),
                            kSalesRecordLength);
      end = MeasureSales(sales);
    }
    if (end.size - end.torn_bytes == tail) break;
  }
  return end;
}

}  // namespace

SalesSnapshot ReadSalesSnapshot(int shop_folder) {
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  if (sales.get() < 0) ThrowError(kSalesFile.name, ENOENT);
  // What lies past the size measured here was saved after the snapshot
  // began, and waits for the next one.
  const SalesFileEnd end = MeasureUnderLock(sales.get());
  SalesSnapshot snapshot;
  snapshot.torn_bytes = end.torn_bytes;
  snapshot.records_past_highest = end.records_past_highest;
  snapshot.bytes.resize(static_cast<std::size_t>(end.records) * kSalesRecordLength);
  std::size_t held = 0;
  for (int start = 1; start <= end.records; start += kRecordsPerLock) {
    const int count = std::min(kRecordsPerLock, end.records - start + 1);
    const std::size_t length = static_cast<std::size_t>(count) * kSalesRecordLength;
    const off_t offset = static_cast<off_t>(start - 1) * kSalesRecordLength;
    std::size_t got = 0;
    {
      const RecordLock lock(sales.get(), RecordLock::kShared, offset, static_cast<off_t>(length));
      got = ReadAt(sales.get(), snapshot.bytes.data() + held, length, offset, kSalesFile.name);
    }
    if (got < length) {
      // Cut short meanwhile: the file as it now ends, a last record not
      // whole left out as a torn one.
      held += got - got % kSalesRecordLength;
      snapshot.torn_bytes = got % kSalesRecordLength;
      snapshot.records_past_highest = 0;
      break;
    }
    held += length;
  }
  snapshot.bytes.resize(held);
  return snapshot;
}

}  // namespace tillbok
