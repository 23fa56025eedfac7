/*
 * Scans SALES.REC while its records are being rewritten between all A and all B, and checks that
 * no visited record mixes the two. The counts of torn records and of scans with the wrong length
 * gather over all the scans and are judged once at the end.
 */
#include "store/sales_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "store/file_access.h"
#include "tests/sales_rewriter.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

// Changes of the rewritten sales the scans see: without the lock some
// dozens of them would meet a write half way.
constexpr int kChangesSeen = 1000;

TEST(SalesScanTest, NeverVisitsARecordHalfWritten) {
  TempDir shop;
  int torn = 0;
  int wrong_count = 0;
  const int scans =
      ReadWhileRewriting(shop.path(), std::string(kSalesRecordLength, 'A'),
                         std::string(kSalesRecordLength, 'B'), kChangesSeen, [&] {
                           const FileHandle folder = OpenFolder(shop.path(), true);
                           const FileHandle sales = OpenStoredFile(folder.get(), kSalesFile.name);
                           std::string firsts;
                           int visited = 0;
                           ScanSales(sales.get(), [&](int, std::string_view record) {
                             ++visited;
                             // A whole record is one letter throughout, so a byte unlike the first
                             // shows a write met half way.
                             if (record.find_first_not_of(record[0]) != std::string_view::npos)
                               ++torn;
                             firsts += record[0];
                           });
                           // A scan that skipped records could miss a torn one, so the number
                           // visited is checked too.
                           if (visited != 20) ++wrong_count;
                           return firsts;
                         });
  // With no scan made, the two zero counts below would prove nothing.
  ASSERT_GT(scans, 0) << "the writer ended early";
  EXPECT_EQ(wrong_count, 0);
  EXPECT_EQ(torn, 0) << "records half written, in " << scans << " scans";
}

}  // namespace
}  // namespace tillbok
