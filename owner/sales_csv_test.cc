/*
 * Writes encoded sales to a SALES.REC in a temporary folder, exports it, and checks the CSV as a
 * reader would see it, together with the notes and the count. Most tests go through SalesFolder,
 * which keeps the folder and the result of its latest export. A sale's number is its place in the
 * file, so the order in which records are joined decides the numbers the tests expect.
 */
#include "owner/sales_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "program/sales_record.h"
#include "records/sale_date.h"
#include "store/file_access.h"
#include "tests/owner_csv_reader.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A shop folder whose SALES.REC holds these bytes.
struct SalesFolder {
  // `dir` is a member, so the folder exists before this body writes into it.
  explicit SalesFolder(const std::string& sales) { WriteBytes(dir.path() / "SALES.REC", sales); }

  // The export's text, with its notes.
  std::string Export(const DateRange& range = {}) {
    std::string text;
    const FileHandle folder = OpenFolder(dir.path(), true);
    // Each call replaces `done`, so a test reads the notes and the count of its latest Export.
    done = ExportSales(folder.get(), range, [&](std::string_view piece) { text += piece; });
    return text;
  }

  TempDir dir;
  ExportDone done;
};

SalesRecord CashSale(std::string date) {
  SalesRecord sale;
  sale.CustomerName = "ANNA LINDQVIST";
  sale.Address = "  4 KYRKOGATAN";  // leading blanks are typed, not padding
  sale.City = "SPRINGFIELD";
  sale.SaleDate = std::move(date);
  sale.CashFlag = "YES";
  sale.CardFlag = "NO ";
  sale.ItemText[0] = "PAINT";
  // Half a cent over 10.00, which the rows are expected to show rounded up, as 10.01.
  sale.ItemPrice[0] = 10.005;
  sale.SubTotal = sale.GrandTotal = 10.005;
  return sale;
}

TEST(SalesCsvTest, ThreeSalesReadBackAsStored) {
  const SalesRecord exempt = CashSale("01-05-2026");
  const SalesRecord card = SampleSale();
  SalesRecord long_text = CashSale("02-14-2026");
  // One field with commas, quotes and a letter outside ASCII, stored as the single byte 0x82 and
  // exported as the two bytes C3 A9. Its asserted length of 48 makes sure the full text is what
  // gets compared.
  long_text.ItemText[0] = "BRASS HINGE, \"CAF\x82\" FINISH, 3 INCH, PAIRS OF TWO";
  ASSERT_EQ(long_text.ItemText[0].size(), 48u);
  long_text.SalesTax = 0.72;
  // The subtotal 10.005 and the tax 0.72 make 10.725, expected as 10.73.
  long_text.GrandTotal = 10.725;

  SalesFolder folder(EncodeSale(exempt) + EncodeSale(card) + EncodeSale(long_text));
  const std::string text = folder.Export();
  EXPECT_TRUE(folder.done.notes.empty());
  EXPECT_EQ(folder.done.sales, 3);
  // Looked for in the raw text, since ReadCsv takes the quoting away and the rows below could not
  // show it.
  EXPECT_NE(text.find("\"BRASS HINGE, \"\"CAF\xC3\xA9\"\" FINISH, 3 INCH, PAIRS OF TWO\""),
            std::string::npos)
      << "quoted, its quotes doubled, the letter in UTF-8";

  // An item line that was not used has the price 0.00, not an empty field, which is kept for
  // amounts that are not finite. In sale 2 the prices 12.50, 0.25 and 2.00 make the subtotal
  // 14.75, and the tax of 1.25 brings it to 16.00.
  const Rows expected = {
      {"Sale",    "Date",      "Name",        "Address", "City",    "State",  "Zip",     "Phone",
       "Payment", "Card type", "Card number", "Item 1",  "Price 1", "Item 2", "Price 2", "Item 3",
       "Price 3", "Item 4",    "Price 4",     "Item 5",  "Price 5", "Item 6", "Price 6", "Item 7",
       "Price 7", "Subtotal",  "Tax",         "Total",   "Exempt"},
      {"1",
       "2026-01-05",
       "ANNA LINDQVIST",
       "  4 KYRKOGATAN",
       "SPRINGFIELD",
       "",
       "",
       "",
       "cash",
       "",
       "",
       "PAINT",
       "10.01",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "10.01",
       "0.00",
       "10.01",
       "yes"},
      {"2",
       "2026-12-23",
       "JONATHAN Q. PUBLIC-S",
       "12 HIGH STREET",
       "SPRINGFIELD",
       "IL",
       "62701",
       "(217) 555-0101",
       "card",
       "VISA",
       "XXXX XXXX XXXX 1111",
       "WIDGET",
       "12.50",
       "BRASS BOLTS, HEX HEAD, 10MM, BOX OF ONE HUNDRED",
       "0.25",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "GASKET",
       "2.00",
       "14.75",
       "1.25",
       "16.00",
       "no"},
      {"3",
       "2026-02-14",
       "ANNA LINDQVIST",
       "  4 KYRKOGATAN",
       "SPRINGFIELD",
       "",
       "",
       "",
       "cash",
       "",
       "",
       "BRASS HINGE, \"CAF\xC3\xA9\" FINISH, 3 INCH, PAIRS OF TWO",
       "10.01",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "",
       "0.00",
       "10.01",
       "0.72",
       "10.73",
       "no"},
  };
  const Rows rows = ReadCsv(text);
  // The sizes are asserted first, here and for each row, because the loops index both tables.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), expected[row].size()) << "row " << row;
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      EXPECT_EQ(rows[row][column], expected[row][column])
          << "row " << row << ", " << expected[0][column];
    }
  }
}

// Every text taken from a record that a spreadsheet would run as a formula
// goes after an apostrophe, whichever its column; the amounts (a refund's
// minus sign) and a card number masked from its first character stay as
// they are.
TEST(SalesCsvTest, TextsThatStartAFormulaAreGuardedInEveryTextColumn) {
  SalesRecord refund = SampleSale();
  refund.CustomerName = "=HYPERLINK(\"X\")";
  refund.Address = "+1 MAIN STREET";
  refund.City = "-SPRINGFIELD";
  refund.State = "@IL";
  refund.Zip = "-1234";  // a text field like the others, though it looks like a number
  refund.Phone = "+46 8 555 0101";
  refund.CardType = "=VISA";
  // A hyphen at the start is guarded, one inside a text is not: the second item has to come back
  // as it is.
  refund.ItemText = {"-5% OFF, RETURNED", "A-B HINGE"};
  refund.ItemPrice = {-12.5};
  refund.SubTotal = refund.GrandTotal = -12.5;
  refund.SalesTax = 0;
  // No real day, so it is exported as stored and takes the same guard as the other texts.
  SalesRecord odd = CashSale("=1+1");
  // The blank comes first, so the equals sign does not start the text and no apostrophe is
  // expected.
  odd.CustomerName = " =1";
  odd.CardNumber = "+123";  // too short to be masked at all

  SalesFolder folder(EncodeSale(refund) + EncodeSale(odd));
  const Rows rows = ReadCsv(folder.Export());
  ASSERT_EQ(rows.size(), 3u);
  static const struct {
    std::size_t row;
    const char* column;
    const char* field;
  } kCases[] = {
      {1, "Name", "'=HYPERLINK(\"X\")"},
      {1, "Address", "'+1 MAIN STREET"},
      {1, "City", "'-SPRINGFIELD"},
      {1, "State", "'@IL"},
      {1, "Zip", "'-1234"},
      {1, "Phone", "'+46 8 555 0101"},
      {1, "Card type", "'=VISA"},
      {1, "Card number", "XXXX XXXX XXXX 1111"},
      {1, "Item 1", "'-5% OFF, RETURNED"},
      {1, "Price 1", "-12.50"},
      {1, "Item 2", "A-B HINGE"},
      {1, "Subtotal", "-12.50"},
      {1, "Total", "-12.50"},
      {2, "Date", "'=1+1"},
      {2, "Name", " =1"},
      {2, "Card number", "'+123"},
  };
  for (const auto& c : kCases) {
    // Found by its title in the header row, so the cases do not depend on column positions.
    const auto column = std::find(rows[0].begin(), rows[0].end(), c.column);
    ASSERT_NE(column, rows[0].end()) << c.column;
    // Row 0 is the header, so a case's row is also its sale number.
    EXPECT_EQ(rows[c.row][static_cast<std::size_t>(column - rows[0].begin())], c.field)
        << "sale " << c.row << ", " << c.column;
  }
}

// The sale numbers in an export.
std::vector<std::string> Numbers(const std::string& text) {
  std::vector<std::string> numbers;
  const Rows rows = ReadCsv(text);
  // Starts at 1 to pass over the header.
  for (std::size_t row = 1; row < rows.size(); ++row) numbers.push_back(rows[row][0]);
  return numbers;
}

TEST(SalesCsvTest, DateRangeTakesTheSalesOfItsDaysAndNoneWithoutARealDate) {
  std::string sales;
  // These become sales 1 to 8; 5 is no real day and 6 is blank. The stored texts put the month
  // first, so 12-31-2025 sorts last as text but is the earliest day: a range that compared texts
  // would wrongly take sale 1 from 2026-01-01 on.
  for (const char* date : {"12-31-2025", "01-01-2026", "01-31-2026", "02-01-2026", "02-30-2026",
                           "          ", "02-02-2026", "02-03-2026"}) {
    sales += EncodeSale(CashSale(date));
  }
  SalesFolder folder(sales);
  // Gives an optional, as DateRange wants. A mistyped date in the table would therefore become an
  // open end, not an error.
  const auto day = [](const char* iso) { return ParseIsoDate(iso); };
  static const struct {
    const char* from;
    const char* to;
    std::vector<std::string> sales;
  } kCases[] = {
      {nullptr, nullptr, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"2026-01-01", nullptr, {"2", "3", "4", "7", "8"}},
      {nullptr, "2026-01-31", {"1", "2", "3"}},
      {"2026-01-01", "2026-01-31", {"2", "3"}},
      {"2026-02-01", "2026-02-01", {"4"}},
      // One day, with sales on the days either side in its month.
      {"2026-02-02", "2026-02-02", {"7"}},
      {"2026-03-01", "2026-12-31", {}},
  };
  for (const auto& c : kCases) {
    const DateRange range{c.from ? day(c.from) : std::nullopt, c.to ? day(c.to) : std::nullopt};
    EXPECT_EQ(Numbers(folder.Export(range)), c.sales)
        << (c.from ? c.from : "-") << " to " << (c.to ? c.to : "-");
  }
  // Without a range the dates that are no real day are kept as stored.
  const Rows rows = ReadCsv(folder.Export());
  // The header is row 0, so rows 5 and 6 are sales 5 and 6. The ten stored blanks of sale 6 come
  // back as an empty field.
  EXPECT_EQ(rows[5][1], "02-30-2026");
  EXPECT_EQ(rows[6][1], "");
}

TEST(SalesCsvTest, DamagedRecordsAreLeftOutOrLeftEmptyWithANote) {
  SalesRecord not_a_number = CashSale("01-05-2026");
  not_a_number.SubTotal = std::numeric_limits<double>::quiet_NaN();
  // A whole record of zero bytes counts as free: it gets no row and no note, but it still uses up
  // number 2, so the next sale is 3.
  const std::string blank(kSalesRecordLength, '\0');
  SalesFolder folder(EncodeSale(not_a_number) + blank + EncodeSale(CashSale("01-06-2026")) +
                     EncodeSale(CashSale("01-07-2026")).substr(0, 300));
  const std::string text = folder.Export();
  EXPECT_EQ(Numbers(text), (std::vector<std::string>{"1", "3"}));
  // Column 25 counted from 0: eleven columns come before the items, and seven texts with their
  // prices take fourteen more.
  EXPECT_EQ(ReadCsv(text)[1][25], "") << "the subtotal that is not a number";
  // The list is compared whole, so it also shows that the blank record adds no note, and that the
  // notes on amounts come before those on the end of the file.
  EXPECT_EQ(folder.done.notes,
            (std::vector<std::string>{
                "sale 1: SubTotal is not a finite number, left empty",
                "SALES.REC: the last record is torn (300 of its 647 bytes), left out"}));
}

// A full file and more, read in many blocks: every sale in order, and the
// records the register never reads (past sale 9999, a torn end) left out
// with a note.
TEST(SalesCsvTest, AFullFileInOrderAndWhatLiesPastItLeftOut) {
  std::string sales;
  for (int number = 1; number <= kHighestSale + 2; ++number) {
    SalesRecord sale = CashSale("01-05-2026");
    // The export takes the number from the record's place, so the number alone would not show a
    // record read from the wrong offset. The name ties each row to its own bytes.
    sale.CustomerName = "CUSTOMER " + std::to_string(number);
    sales += EncodeSale(sale);
  }
  SalesFolder folder(sales + "TORN");
  // The rows come to far more than kPieceSize, so here the text reaches the sink in many pieces,
  // and a row lost or doubled between two of them would show.
  const Rows rows = ReadCsv(folder.Export());
  // One more than the sales, for the header.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kHighestSale) + 1);
  for (int number = 1; number <= kHighestSale; ++number) {
    const std::vector<std::string>& row = rows[static_cast<std::size_t>(number)];
    ASSERT_EQ(row[0], std::to_string(number));
    ASSERT_EQ(row[2], "CUSTOMER " + std::to_string(number));
  }
  EXPECT_EQ(folder.done.sales, kHighestSale);
  EXPECT_EQ(
      folder.done.notes,
      (std::vector<std::string>{"SALES.REC: the last record is torn (4 of its 647 bytes), left out",
                                "SALES.REC: 2 records past sale 9999, left out"}));
}

TEST(SalesCsvTest, NoSalesFileIsTheHeaderAlone) {
  // A bare TempDir, since SalesFolder would write a SALES.REC.
  TempDir shop;
  std::string text;
  const FileHandle folder = OpenFolder(shop.path(), true);
  const ExportDone done =
      ExportSales(folder.get(), {}, [&](std::string_view piece) { text += piece; });
  EXPECT_EQ(done.sales, 0);
  EXPECT_EQ(ReadCsv(text).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(shop.path() / "SALES.REC")) << "nothing is created";
}

}  // namespace
}  // namespace tillbok
