/*
 * Checks which number a new sale would get, on files built byte by byte with stored sales, a gap
 * of zero bytes or a last record cut short. After each search the record file must be closed and
 * its contents unchanged, since looking for a number writes nothing.
 */
#include "records/save_sale.h"

#include <gtest/gtest.h>

#include "records/sales_file.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"

namespace tillbok {
namespace {

TEST(FindFreeSaleTest, FirstRecordNeverWrittenFromSaleOneOn) {
  static const struct {
    const char* name;
    int stored;  // sales 1 to `stored` written
    int gap;     // a record left as zero bytes among them, 0 for none
    int torn;    // bytes of one more sale after them (a write cut off)
    std::optional<int> free;
  } kCases[] = {
      {"empty file", 0, 0, 0, 1},
      {"three sales", 3, 0, 0, 4},
      {"across a block of the scan", 300, 0, 0, 301},
      {"a gap in the middle", 300, 260, 0, 260},
      {"past the first block of the scan", 600, 0, 0, 601},
      {"only the last number free", 9998, 0, 0, 9999},
      {"every number in use", 9999, 0, 0, std::nullopt},
      {"torn after the first bytes of its date", 3, 0, 100, 4},
      {"torn one byte short", 3, 0, 646, 4},
      {"torn as the first of the second block", 512, 0, 300, 513},
      {"a gap before a torn record", 5, 2, 100, 2},
      {"torn past sale 9999", 9999, 0, 100, std::nullopt},
  };
  // The date starts at byte 94, so 100 bytes of a torn sale hold its first 6 characters. Those are
  // not zero, and only the torn mark makes the record free.
  const std::string sale = SampleSaleBytes();
  for (const auto& c : kCases) {
    TestProgram test;
    std::string sales;
    for (int number = 1; number <= c.stored; ++number) {
      // The gap is counted in `stored`: 300 with a gap at 260 is still 300 records long.
      sales += number == c.gap ? std::string(sale.size(), '\0') : sale;
    }
    sales += sale.substr(0, static_cast<std::size_t>(c.torn));
    WriteBytes(test.dir.path() / "SALES.REC", sales);
    EXPECT_EQ(FindFreeSale(test.program), c.free) << c.name;
    EXPECT_FALSE(test.program.record_file.has_value()) << c.name << ": closed again";
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), sales) << c.name;
  }
}

}  // namespace
}  // namespace tillbok
