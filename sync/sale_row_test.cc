#include "sync/sale_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "store/hex_text.h"

namespace tillbok {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Bytes 0 to 31 in order, the hexkey 000102...1f that openssl was given for the expected digest
// below. Another key here would need that digest made anew.
DigestKey CountingKey() {
  DigestKey key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
  return key;
}

// A taxed cash sale with names in code page 437 ("Åsa Öberg" of Malmö) and
// half cents in its amounts, which the receipt rounds up.
SalesRecord CashSale() {
  SalesRecord sale;
  // The literal is split because a hex escape takes every hex digit that follows it: \x99 directly
  // before "be" would read as \x99be, too large for a char.
  sale.CustomerName =
      "\x8Fsa \x99"
      "berg";
  sale.Address = "12 Storgatan";
  sale.City = "Malm\x94";
  sale.State = "SK";
  sale.Zip = "21145";
  sale.Phone = "040-123 45 67";
  sale.SaleDate = "03-02-2026";
  sale.CashFlag = "YES";
  sale.CardFlag = "NO";
  sale.ItemText[0] = "Coffee beans";
  sale.ItemPrice[0] = 10.005;
  sale.ItemText[1] = "Filter";
  sale.ItemPrice[1] = 2.5;
  sale.SubTotal = 12.505;
  sale.SalesTax = 1.0004;
  sale.GrandTotal = 13.5054;
  return sale;
}

// CashSale's row, every field.
SaleRow CashRow() {
  SaleRow row;
  row.number = 7;
  row.customer_name = "Åsa Öberg";
  row.address = "12 Storgatan";
  row.city = "Malmö";
  row.state = "SK";
  row.zip = "21145";
  row.phone = "040-123 45 67";
  row.sale_date_text = "03-02-2026";
  row.sale_date = year_month_day(year(2026), month(3), day(2));
  // What is not set here keeps SaleRow's defaults: no card answer, empty card texts, not exempt.
  row.cash = true;
  row.item_text[0] = "Coffee beans";
  row.item_text[1] = "Filter";
  row.amounts = {10.005, 2.5, 0, 0, 0, 0, 0, 12.505, 1.0004, 13.5054};
  // An unused item line has 0 cents, not an empty value, since a stored 0 is a finite amount. Each
  // amount is rounded by itself: 12.505 gives 1251, 1.0004 gives 100 and 13.5054 gives 1351.
  row.cents = {1001, 250, 0, 0, 0, 0, 0, 1251, 100, 1351};
  return row;
}

// Same amount, NaN included.
bool SameAmount(double a, double b) {
  // NaN is unequal even to itself, and == takes -0.0 for 0.0, so both need a test of their own to
  // show that the stored number came through unchanged.
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Uses EXPECT rather than ASSERT, so one run reports every compared field that differs. The digest
// is left to the caller.
void ExpectRow(const SaleRow& got, const SaleRow& want, const char* what) {
  EXPECT_EQ(got.number, want.number) << what;
  EXPECT_EQ(got.customer_name, want.customer_name) << what;
  EXPECT_EQ(got.address, want.address) << what;
  EXPECT_EQ(got.city, want.city) << what;
  EXPECT_EQ(got.state, want.state) << what;
  EXPECT_EQ(got.zip, want.zip) << what;
  EXPECT_EQ(got.phone, want.phone) << what;
  EXPECT_EQ(got.sale_date_text, want.sale_date_text) << what;
  EXPECT_EQ(got.sale_date, want.sale_date) << what;
  EXPECT_EQ(got.cash, want.cash) << what;
  EXPECT_EQ(got.card, want.card) << what;
  EXPECT_EQ(got.card_type, want.card_type) << what;
  EXPECT_EQ(got.card_type_folded, want.card_type_folded) << what;
  EXPECT_EQ(got.card_number_masked, want.card_number_masked) << what;
  EXPECT_EQ(got.item_text, want.item_text) << what;
  for (int i = 0; i < kSaleAmounts; ++i) {
    EXPECT_TRUE(SameAmount(got.amounts[i], want.amounts[i]))
        << what << ": " << kAmountNames[i] << " " << got.amounts[i];
    EXPECT_EQ(got.cents[i], want.cents[i]) << what << ": " << kAmountNames[i];
  }
  EXPECT_EQ(got.tax_exempt, want.tax_exempt) << what;
}

TEST(SaleRowTest, EachFieldAsTheHeadOfficeReadsIt) {
  static const struct {
    const char* what;
    // From CashSale and CashRow to the case's sale and row.
    void (*change)(SalesRecord& sale, SaleRow& row);
  } kCases[] = {
      {"a cash sale", [](SalesRecord&, SaleRow&) {}},
      {"a card sale: type folded, number masked as on the receipt",
       [](SalesRecord& sale, SaleRow& row) {
         sale.CashFlag = "NO";
         sale.CardFlag = "YES";
         sale.CardType = " visa  \x82lite";  // é, whose capital É code page 437 has
         sale.CardNumber = "4111 1111 1111 1234";
         sale.CardExpiry = "12/28";
         sale.DriversLicence = "S123-4567";
         row.cash = false;
         row.card = true;
         row.card_type = " visa  élite";
         row.card_type_folded = "VISA ÉLITE";
         row.card_number_masked = "XXXX XXXX XXXX 1234";
       }},
      {"an answer other than YES is no",
       [](SalesRecord& sale, SaleRow& row) {
         sale.CashFlag = "Y";
         sale.CardFlag = "yes";
         row.cash = false;
       }},
      {"exempt",
       [](SalesRecord& sale, SaleRow& row) {
         sale.SalesTax = 0;
         sale.GrandTotal = 12.505;
         row.amounts[kSalesTaxAmount] = 0;
         row.amounts[kGrandTotalAmount] = 12.505;
         row.cents[kSalesTaxAmount] = 0;
         row.cents[kGrandTotalAmount] = 1251;
         row.tax_exempt = true;
       }},
      {"a date that is no real day",
       [](SalesRecord& sale, SaleRow& row) {
         sale.SaleDate = "02-30-2026";
         row.sale_date_text = "02-30-2026";
         row.sale_date.reset();
       }},
      {"amounts not finite or too large for cents",
       [](SalesRecord& sale, SaleRow& row) {
         const double prices[] = {kNaN, 1e300, 1e12, -999999999999.5, -kInfinity};
         for (int i = 0; i < 5; ++i) {
           sale.ItemPrice[2 + i] = prices[i];
           row.amounts[2 + i] = prices[i];
           row.cents[2 + i].reset();
         }
         row.cents[5] = -99999999999950;
       }},
      {"NULs: padding dropped, one within a text a blank; control codes and DEL drawn",
       [](SalesRecord& sale, SaleRow& row) {
         sale.CustomerName = std::string("AB\0CD", 5) + std::string(15, '\0');
         sale.ItemText[6] = "\x03 hearts\x1A";
         sale.City = "Old\x7FTown";  // DEL, the house
         row.customer_name = "AB CD";
         row.item_text[6] = "♥ hearts→";
         row.city = "Old⌂Town";
       }},
  };
  const DigestKey key = CountingKey();
  for (const auto& c : kCases) {
    SalesRecord sale = CashSale();
    SaleRow want = CashRow();
    c.change(sale, want);
    const std::string record = EncodeSale(sale);
    const RecordDigest digest = DigestOf(key, record);
    const SaleRow row = DecodeSaleRow(7, record, digest);
    ExpectRow(row, want, c.what);
    EXPECT_EQ(row.digest, digest) << c.what;
  }
}

TEST(SaleRowTest, RefusesARecordOfTheWrongLength) {
  // One byte short of a record. DecodeSaleRow calls DecodeSale first, so the length is refused
  // before a field is cut out.
  EXPECT_THROW(DecodeSaleRow(1, std::string(646, ' '), RecordDigest{}), std::invalid_argument);
}

TEST(RecordDigestTest, IsHmacSha256OfTheWholeRecord) {
  std::string record(kSalesRecordLength, '\0');
  // 647 bytes run through all 256 values, with a NUL at index 0, so a digest that took the record
  // for a C string would come out different.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i % 256);
  // openssl dgst -sha256 -mac HMAC -macopt hexkey:000102...1f of these 647 bytes.
  EXPECT_EQ(HexText(DigestOf(CountingKey(), record)),
            "7027f96e971e19b786574e47badd72dacc0646cf8343d1c374948b005ea664e8");
  // One digester over many records starts afresh for each.
  RecordDigester digester(CountingKey());
  const std::string other = EncodeSale(CashSale());
  // Two records take turns in one digester, so anything left over from one would spoil the digest
  // of the next.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(HexText(digester.Of(record)),
              "7027f96e971e19b786574e47badd72dacc0646cf8343d1c374948b005ea664e8");
    EXPECT_EQ(digester.Of(other), DigestOf(CountingKey(), other));
  }
}

TEST(RecordDigestTest, ChangesWithAnyByteOfTheRecordAndOfTheKey) {
  const DigestKey key = CountingKey();
  const std::string record = EncodeSale(CashSale());
  const RecordDigest digest = DigestOf(key, record);
  for (std::size_t i = 0; i < record.size(); ++i) {
    std::string changed = record;
    // XOR with 1 always alters the byte, and by a single bit, the smallest change there is.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_NE(DigestOf(key, changed), digest) << "byte " << i;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    DigestKey other = key;
    other[i] ^= 0x80;
    EXPECT_NE(DigestOf(other, record), digest) << "key byte " << i;
  }
}

}  // namespace
}  // namespace tillbok
