#include "sync/sale_copy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tillbok {
namespace {

using namespace std::chrono;

// Only real tabs divide; an escaped one is a backslash and a t by now and stays inside its field.
// Empty fields are kept, so positions hold.
std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = line.find('\t', at);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(at));
      return fields;
    }
    fields.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
}

int ColumnCount() {
  // Starts at 1, since 43 commas part 44 names.
  int count = 1;
  for (const char c : kSentColumns) count += c == ',';
  return count;
}

SaleRow SampleRow() {
  SaleRow row;
  row.number = 42;
  row.customer_name = "Åsa Öberg";
  row.address = "back\\slash\ttab";
  row.sale_date_text = "03-02-2026";
  row.sale_date = year(2026) / 3 / 2;
  row.card = true;
  row.card_type = "VISA";
  row.card_type_folded = "VISA";
  row.card_number_masked = "XXXX-XXXX-XXXX-1234";
  row.item_text[0] = "Cheese";
  row.amounts[0] = 0.1;
  row.cents[0] = 10;
  row.amounts[1] = std::numeric_limits<double>::quiet_NaN();
  row.amounts[2] = -std::numeric_limits<double>::infinity();
  row.amounts[3] = 1e300;
  row.amounts[kSubTotalAmount] = 1.005;
  row.cents[kSubTotalAmount] = 101;
  row.tax_exempt = true;
  row.digest.fill(0xAB);
  row.counted = true;
  return row;
}

TEST(SaleCopy, OneLineWithAFieldForEachColumn) {
  std::string line;
  AppendSaleCopyLine(line, "0123456789abcdef0123456789abcdef", SampleRow());
  ASSERT_EQ(line.back(), '\n');
  line.pop_back();
  ASSERT_EQ(line.find('\n'), std::string::npos);
  const std::vector<std::string> fields = FieldsOf(line);
  ASSERT_EQ(static_cast<int>(fields.size()), ColumnCount());
  EXPECT_EQ(fields[0], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(fields[1], "42");
  EXPECT_EQ(fields[2], "Åsa Öberg");
  EXPECT_EQ(fields[3], "back\\\\slash\\ttab");  // escaped for COPY
  EXPECT_EQ(fields[8], "2026-03-02");
  EXPECT_EQ(fields[9], "03-02-2026");
  EXPECT_EQ(fields[10], "f");  // cash
  EXPECT_EQ(fields[11], "t");  // card
  // Item lines: text, the number stored, its cents.
  EXPECT_EQ(fields[15], "Cheese");
  EXPECT_EQ(fields[16], "0.1");
  EXPECT_EQ(fields[17], "10");
  EXPECT_EQ(fields[19], "NaN");
  EXPECT_EQ(fields[20], "\\N");
  EXPECT_EQ(fields[22], "-Infinity");
  EXPECT_EQ(fields[25], "1e+300");
  EXPECT_EQ(fields[36], "1.005");
  EXPECT_EQ(fields[37], "101");
  EXPECT_EQ(fields[42], "t");  // exempt
  std::string digest = "\\\\x";
  for (int i = 0; i < 32; ++i) digest += "ab";
  EXPECT_EQ(fields[43], digest);
  EXPECT_EQ(fields[44], "t");  // counted
}

TEST(SaleCopy, AStoredAmountComesBackExactly) {
  // Values that show lost digits: 1/3 has no short decimal form, and 1e-300 would vanish in fixed
  // notation.
  for (const double amount : {0.1, 1.0 / 3, 107.57175, -0.0, 1e-300, 123456789012.345678}) {
    SaleRow row = SampleRow();
    row.amounts[kGrandTotalAmount] = amount;
    std::string line;
    AppendSaleCopyLine(line, "0123456789abcdef0123456789abcdef", row);
    line.pop_back();
    const std::vector<std::string> fields = FieldsOf(line);
    EXPECT_EQ(std::stod(fields[40]), amount) << fields[40];
    // -0.0 equals 0.0, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(std::stod(fields[40])), std::signbit(amount));
  }
}

TEST(SaleCopy, NoRealDayIsNullAndKeepsItsText) {
  for (const auto& [date, text] :
       {std::pair{std::optional<year_month_day>{}, std::string("02-30-2026")},
        std::pair{std::optional<year_month_day>{year(0) / 1 / 1}, std::string("01-01-0000")}}) {
    SaleRow row = SampleRow();
    row.sale_date = date;
    row.sale_date_text = text;
    std::string line;
    AppendSaleCopyLine(line, "0123456789abcdef0123456789abcdef", row);
    // The line end stays on the last field here, which does not touch fields 8 and 9.
    const std::vector<std::string> fields = FieldsOf(line);
    EXPECT_EQ(fields[8], "\\N") << text;
    EXPECT_EQ(fields[9], text);
  }
}

}  // namespace
}  // namespace tillbok
