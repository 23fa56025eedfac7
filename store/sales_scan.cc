#include "store/sales_scan.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "store/file_access.h"

namespace tillbok {
using namespace sales_fields;

const std::array<std::string_view, kSaleAmounts> kAmountNames{
    "ItemPrice1", "ItemPrice2", "ItemPrice3", "ItemPrice4", "ItemPrice5",
    "ItemPrice6", "ItemPrice7", "SubTotal",   "SalesTax",   "GrandTotal"};

SalesFileEnd MeasureSales(int sales_file) {
  struct stat status;
  if (::fstat(sales_file, &status) != 0) ThrowError(kSalesFile.name, errno);
  SalesFileEnd end;
  end.size = static_cast<std::uint64_t>(status.st_size);
  const std::uint64_t whole = end.size / kSalesRecordLength;
  end.torn_bytes = end.size % kSalesRecordLength;
  end.records = static_cast<int>(std::min<std::uint64_t>(whole, kHighestSale));
  end.records_past_highest = whole - static_cast<std::uint64_t>(end.records);
  return end;
}

}  // namespace tillbok
