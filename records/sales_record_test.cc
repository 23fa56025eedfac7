/*
 * Pins down how a sale is laid out in its 647 bytes and how it behaves once stored. One sample
 * sale exists twice, as fields and as bytes written out by hand, so encoding and decoding are each
 * checked against something other than the other. The later tests store sales through ReadSale and
 * WriteSale in a test directory and look at the file itself. The free-record test works on a date
 * field alone, without a file.
 */
#include "records/sales_record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "records/record_test_support.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// The customer name and the second item text are longer than their fields, to show the cut at 20
// and 48 characters; the other texts fit and show the blank padding. Items 3 to 6 are left unset
// between used ones. The amounts add up, 12.5 + 0.25 + 2 = 14.75 and with 1.25 tax 16, and each is
// exact in binary, so they can be compared with ==.
SalesRecord SampleSale() {
  SalesRecord sale;
  sale.CustomerName = "JONATHAN Q. PUBLIC-SMITHERS";
  sale.Address = "12 HIGH STREET";
  sale.City = "SPRINGFIELD";
  sale.State = "IL";
  sale.Zip = "62701";
  sale.Phone = "(217) 555-0101";
  sale.SaleDate = "12-23-2026";
  sale.CashFlag = "NO ";
  sale.CardFlag = "YES";
  sale.CardType = "VISA";
  sale.CardNumber = "4111 1111 1111 1111";
  sale.CardExpiry = "12/28";
  sale.DriversLicence = "S123-4567-8901";
  sale.ItemText[0] = "WIDGET";
  sale.ItemPrice[0] = 12.5;
  sale.ItemText[1] = "BRASS BOLTS, HEX HEAD, 10MM, BOX OF ONE HUNDRED AND TWENTY";
  sale.ItemPrice[1] = 0.25;
  sale.ItemText[6] = "GASKET";
  sale.ItemPrice[6] = 2;
  sale.SubTotal = 14.75;
  sale.SalesTax = 1.25;
  sale.GrandTotal = 16;
  return sale;
}

// SampleSale as its 647 stored bytes, by offset.
std::string SampleSaleBytes() {
  std::string empty_lines;  // lines 3 to 6: no text, price 0
  for (int line = 3; line <= 6; ++line) {
    empty_lines += std::string(48, ' ') + Bytes("00 00 00 00 00 00 00 00 20 20 20 20");
  }
  // The offsets in the margin are running sums of the field widths. The tax has 2 blanks after its
  // 8 bytes where the other amounts have 4, so it spans 625 to 634 and the grand total's 12 bytes
  // end the record at 647.
  return std::string(
             "JONATHAN Q. PUBLIC-S"                                 // 0 CustomerName, cut
             "12 HIGH STREET          "                             // 20 Address
             "SPRINGFIELD    "                                      // 44 City
             "IL          "                                         // 59 State
             "62701"                                                // 71 Zip
             "(217) 555-0101    "                                   // 76 Phone
             "12-23-2026"                                           // 94 SaleDate
             "NO "                                                  // 104 CashFlag
             "YES"                                                  // 107 CardFlag
             "VISA           "                                      // 110 CardType
             "4111 1111 1111 1111    "                              // 125 CardNumber
             "12/28    "                                            // 148 CardExpiry
             "S123-4567-8901                      "                 // 157 DriversLicence
             "WIDGET                                          ") +  // 193
         Bytes("00 00 00 00 00 00 29 40 20 20 20 20") +             // 241: 12.5
         "BRASS BOLTS, HEX HEAD, 10MM, BOX OF ONE HUNDRED " +       // 253, cut
         Bytes("00 00 00 00 00 00 D0 3F 20 20 20 20") +             // 301: 0.25
         empty_lines +                                              // 313
         "GASKET                                          " +       // 553
         Bytes("00 00 00 00 00 00 00 40 20 20 20 20") +             // 601: 2
         Bytes("00 00 00 00 00 80 2D 40 20 20 20 20") +             // 613: 14.75
         Bytes("00 00 00 00 00 00 F4 3F 20 20") +                   // 625: 1.25
         Bytes("00 00 00 00 00 00 30 40 20 20 20 20");              // 635: 16
}

TEST(SalesRecordTest, SaleIsStoredFieldByFieldAtItsOffsets) {
  const std::string bytes = SampleSaleBytes();
  // Checked first with ASSERT, since a slip in the table's length would make the comparisons after
  // it meaningless.
  ASSERT_EQ(bytes.size(), 647u);
  EXPECT_EQ(EncodeSale(SampleSale()), bytes);

  // Decoding starts from the table, not from EncodeSale's result, so an error made alike in both
  // directions cannot cancel out.
  const SalesRecord read = DecodeSale(bytes);
  // The cut characters are not stored, so the sale read back differs from the sample in this
  // field, though both encode to the same bytes.
  EXPECT_EQ(read.CustomerName, "JONATHAN Q. PUBLIC-S");
  EXPECT_EQ(read.State, "IL          ") << "texts keep their trailing blanks";
  // The field is 36 wide: 14 characters and 22 blanks. The item text below is 6 characters and 42
  // blanks, 48 in all.
  EXPECT_EQ(read.DriversLicence, "S123-4567-8901" + std::string(22, ' '));
  EXPECT_EQ(read.ItemText[6], "GASKET" + std::string(42, ' '));
  EXPECT_EQ(read.ItemText[2], std::string(48, ' '));
  EXPECT_EQ(read.ItemPrice[0], 12.5);
  EXPECT_EQ(read.ItemPrice[1], 0.25);
  EXPECT_EQ(read.ItemPrice[3], 0);
  EXPECT_EQ(read.SubTotal, 14.75);
  EXPECT_EQ(read.SalesTax, 1.25);
  EXPECT_EQ(read.GrandTotal, 16);
  EXPECT_EQ(EncodeSale(read), bytes) << "a sale read back is stored the same";
}

// Free means that the date, taken as a number, equals zero, and that is not the same as zero
// bytes: a negative zero has its sign bit set and still compares equal to 0. Blanks are not zero
// bytes, so a sale with a blank date counts as stored, and a single lowest bit is enough to make
// the number differ from zero.
TEST(SalesRecordTest, FreeRecordsAreThoseWhoseDateDecodesToZero) {
  static const struct {
    const char* name;
    std::string date;
    bool free;
  } kCases[] = {
      {"never written", std::string(10, '\0'), true},
      {"negative zero", Bytes("00 00 00 00 00 00 00 80 00 00"), true},
      {"ten blanks", std::string(10, ' '), false},
      {"a date", "12-23-2026", false},
      {"smallest bit set", Bytes("01 00 00 00 00 00 00 00 00 00"), false},
  };
  for (const auto& c : kCases) {
    SalesRecord sale;
    sale.SaleDate = c.date;
    EXPECT_EQ(IsFreeRecord(sale), c.free) << c.name;
  }
}

// A number past the end of the file reads as zero bytes, which decode to NUL texts and zero
// amounts and so to a free record. The file exists afterwards because opening creates it.
TEST(SalesRecordTest, FirstReadCreatesAnEmptyFileAndGivesAFreeRecord) {
  TestProgram test;
  const SalesRecord sale = ReadSale(test.program, 1);
  EXPECT_TRUE(IsFreeRecord(sale));
  EXPECT_EQ(sale.CustomerName, std::string(20, '\0'));
  EXPECT_EQ(sale.GrandTotal, 0);
  EXPECT_TRUE(fs::exists(test.dir.path() / "SALES.REC"));
  EXPECT_EQ(fs::file_size(test.dir.path() / "SALES.REC"), 0u);
  EXPECT_FALSE(test.program.record_file.has_value()) << "closed again";
}

TEST(SalesRecordTest, StoredSalesAreNotFreeAndEveryLaterNumberIs) {
  TestProgram test;
  Program& program = test.program;
  const fs::path file = test.dir.path() / "SALES.REC";
  SalesRecord sale = SampleSale();
  // The sales are written in rising order, so each write lands just past the end and adds exactly
  // one record of 647 bytes.
  for (int number = 1; number <= 3; ++number) {
    sale.CustomerName = "CUSTOMER " + std::to_string(number);
    WriteSale(program, number, sale);
    EXPECT_EQ(fs::file_size(file), number * 647u) << "one record more for sale " << number;
  }
  for (int number = 1; number <= 3; ++number) {
    const SalesRecord read = ReadSale(program, number);
    EXPECT_FALSE(IsFreeRecord(read)) << number;
    EXPECT_EQ(read.CustomerName, "CUSTOMER " + std::to_string(number) + std::string(10, ' '));
  }
  // The first number past the end, the one after it and the last number a sale can have.
  for (const int number : {4, 5, 9999}) EXPECT_TRUE(IsFreeRecord(ReadSale(program, number)));
  EXPECT_EQ(fs::file_size(file), 3 * 647u) << "reading never grows the file";
}

TEST(SalesRecordTest, RewritingASaleReplacesEveryByteOfItsRecordOnly) {
  TestProgram test;
  Program& program = test.program;
  const fs::path file = test.dir.path() / "SALES.REC";
  for (int number = 1; number <= 3; ++number) WriteSale(program, number, SampleSale());
  const std::string before = ReadBytes(file);

  // A fresh sale, not a changed copy of the sample, so that fields left at their defaults must
  // overwrite what sale 2 held before.
  SalesRecord altered;
  altered.CustomerName = "LEE";
  altered.SaleDate = "12-23-2026";
  altered.ItemText[0] = "ONE THING";
  altered.ItemPrice[0] = 2;
  WriteSale(program, 2, altered);

  const std::string after = ReadBytes(file);
  ASSERT_EQ(after.size(), before.size());
  // Three slices cover the whole file: sale 1 in bytes 0 to 646, sale 2 from 647 to 1293, and sale
  // 3 from 1294 on. Only the middle one may change.
  EXPECT_EQ(after.substr(0, 647), before.substr(0, 647));
  EXPECT_EQ(after.substr(647, 647), EncodeSale(altered));
  EXPECT_EQ(after.substr(1294), before.substr(1294));
  EXPECT_EQ(ReadSale(program, 2).ItemPrice[1], 0) << "nothing of the old sale survives";
}

TEST(SalesRecordTest, SaleNumberBelowOneIsABadRecordNumber) {
  static const struct {
    const char* name;
    void (*use)(Program&);
  } kCases[] = {
      {"ReadSale 0", [](Program& program) { ReadSale(program, 0); }},
      {"WriteSale 0", [](Program& program) { WriteSale(program, 0, SampleSale()); }},
  };
  // Each case gets its own program and file, so the first fatal error leaves nothing behind for
  // the second.
  for (const auto& c : kCases) {
    TestProgram test;
    WriteSale(test.program, 1, SampleSale());
    EXPECT_EQ(FatalMessage(test.program, [&] { c.use(test.program); }), "Bad record number")
        << c.name;
    EXPECT_EQ(test.program.console.screen().TextAt(4, 1, 31), "Hit any key to return to system")
        << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), SampleSaleBytes()) << c.name;
  }
}

}  // namespace
}  // namespace tillbok
