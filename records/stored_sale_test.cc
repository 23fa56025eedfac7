/*
 * Checks how stored answers, counts, amounts and dates are read, mostly at the edges where the
 * result changes. The small functions get their input directly. ReadStoredSale gets records that
 * EncodeSale makes from the sale built by Sale, with the date and amounts of each case put in.
 */
#include "records/stored_sale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "program/record_file.h"
#include "program/sales_record.h"

namespace tillbok {
namespace {

using std::chrono::year;

TEST(StoredSaleTest, PaymentIsTheReceiptsReadingOfTheTwoAnswers) {
  static const struct {
    const char* cash;
    const char* card;
    Payment payment;
    bool doubted;
  } kCases[] = {
      {"YES", "NO ", Payment::kCash, false},      {"YES", "   ", Payment::kCash, false},
      {"NO ", "YES", Payment::kCard, false},      {"no ", "YES", Payment::kCard, false},
      {"YES", "YES", Payment::kCard, true},       {"NO ", "NO ", Payment::kUnanswered, true},
      {"yes", "NO ", Payment::kUnanswered, true}, {"\0\0\0", "\0\0\0", Payment::kUnanswered, true},
  };
  for (const auto& c : kCases) {
    // The length is given because the last case is three NULs: made from the pointer alone, the
    // view would be empty.
    const std::string_view cash(c.cash, 3);
    const std::string_view card(c.card, 3);
    SCOPED_TRACE(std::string(cash) + "/" + std::string(card));
    EXPECT_EQ(PaymentOf(cash, card), c.payment);
    EXPECT_EQ(PaymentDoubt(cash, card).empty(), !c.doubted);
  }
}

TEST(StoredSaleTest, ACountReadsAsTheRegisterReadsItOrNotAtAll) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3. A float holds 32767.5 and -32768.5
  // exactly, so these two cases fall on the bounds themselves, which are already outside.
  static const struct {
    float stored;
    std::optional<int> read;
  } kCases[] = {
      {0, 0},
      {41, 41},
      {2.5f, 3},
      {-2.5f, -3},
      {32767, 32767},
      {32767.4f, 32767},
      {-32768, -32768},
      {32767.5f, std::nullopt},
      {40000, {}},
      {-32768.5f, {}},
      {kNan, std::nullopt},
      {kInfinity, std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CountAsRead(EncodeSingle(c.stored).substr(0, 4)), c.read) << c.stored;
  }
}

TEST(StoredSaleTest, AnAmountIsNoneOnlyWhenItIsNotFinite) {
  EXPECT_EQ(NotAnAmount(std::nan("")), "not a number");
  EXPECT_EQ(NotAnAmount(-std::numeric_limits<double>::infinity()), "infinite");
  // Far too large for a day's figures, but still an amount: NotAnAmount does not judge size, which
  // is left to AddedCents and AmountsLeftOut.
  EXPECT_EQ(NotAnAmount(1e300), "");
  EXPECT_EQ(NotAnAmount(-0.0), "");
}

// Apart from its date, a sale that counts: the amounts are finite, small and add up, 10 + 0.8 =
// 10.8. The cases below replace what they need.
SalesRecord Sale(std::string date) {
  SalesRecord sale;
  sale.SaleDate = std::move(date);
  sale.CashFlag = "YES";
  sale.CardFlag = "NO ";
  sale.SubTotal = 10;
  sale.SalesTax = 0.8;
  sale.GrandTotal = 10.8;
  return sale;
}

TEST(StoredSaleTest, ADaysFiguresCountASaleOnARealDayFromYearOneWithAmountsTheyAdd) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // 1e12 is kLargestAddedAmount itself and is left out, while -999999999999.99 is just inside; the
  // sign plays no part, as the size is compared without it.
  static const struct {
    const char* what;
    const char* date;
    double sub_total, tax, total;
    const char* left_out;
  } kCases[] = {
      {"a sale", "03-02-2026", 10, 0.8, 10.8, ""},
      {"the first day of year 1", "01-01-0001", 10, 0.8, 10.8, ""},
      {"year 0", "03-02-0000", 10, 0.8, 10.8, "its date is in year 0"},
      {"no real day", "02-30-2026", 10, 0.8, 10.8, "its date is no real day"},
      {"blanks", "          ", 10, 0.8, 10.8, "its date is no real day"},
      {"the date before the amounts", "02-30-2026", kNan, 0, 0, "its date is no real day"},
      {"a NaN subtotal", "03-02-2026", kNan, 0.8, 10.8, "SubTotal is not a finite number"},
      {"an infinite tax", "03-02-2026", 10, -kInfinity, 10.8, "SalesTax is not a finite number"},
      {"a total too large", "03-02-2026", 10, 0.8, 1e12, "GrandTotal is too large to add"},
      {"just below", "03-02-2026", 10, 0.8, -999999999999.99, ""},
      {"an item price is no figure's", "03-02-2026", 10, 0.8, 10.8, ""},
  };
  for (const auto& c : kCases) {
    SalesRecord sale = Sale(c.date);
    sale.SubTotal = c.sub_total;
    sale.SalesTax = c.tax;
    sale.GrandTotal = c.total;
    // Set in every case, also in those expected to count, because item prices have no say in
    // whether a sale is counted.
    sale.ItemPrice[0] = kNan;
    const StoredSale read = ReadStoredSale(EncodeSale(sale));
    EXPECT_EQ(read.left_out, c.left_out) << c.what;
    EXPECT_EQ(read.counted(), read.left_out.empty()) << c.what;
    // A sale has either a day or a reason for having none, never both and never neither.
    EXPECT_EQ(read.date.day.has_value(), read.date.why_none.empty()) << c.what;
  }
  // The month comes first in the stored text: 03-02 is the second of March.
  EXPECT_EQ(ReadStoredSale(EncodeSale(Sale("03-02-2026"))).date.day, year(2026) / 3 / 2);
}

TEST(StoredSaleTest, RefusesARecordOfAnotherLength) {
  // One byte short of a sale's 647.
  EXPECT_THROW(ReadStoredSale(std::string(646, ' ')), std::invalid_argument);
}

}  // namespace
}  // namespace tillbok
