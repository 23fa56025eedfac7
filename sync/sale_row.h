#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "program/sales_record.h"
#include "records/amount_text.h"
#include "store/sales_scan.h"

// OpenSSL's, from <openssl/types.h>.
struct evp_mac_st;
struct evp_mac_ctx_st;

namespace tillbok {

// A keyed digest of a stored record (HMAC-SHA-256). The key is the till's
// own secret, so that the digest in the database, whose record also holds
// the full card number, expiry and licence, tells nothing of them.
using RecordDigest = std::array<unsigned char, 32>;
using DigestKey = std::array<unsigned char, 32>;

// The digests of many records under one key, with the library's HMAC set up
// once rather than for every record. Throws std::runtime_error when the
// library has no HMAC-SHA-256.
class RecordDigester {
 public:
  explicit RecordDigester(const DigestKey& key);
  ~RecordDigester();
  RecordDigester(const RecordDigester&) = delete;
  RecordDigester& operator=(const RecordDigester&) = delete;

  RecordDigest Of(std::string_view record);

 private:
  ::evp_mac_st* mac_;
  ::evp_mac_ctx_st* context_;
};

// One record's digest.
RecordDigest DigestOf(const DigestKey& key, std::string_view record);

// A stored sale as the head office's database holds it. Texts are in UTF-8
// (code page 437's glyphs), without the blanks and NULs that pad them.
struct SaleRow {
  int number = 0;
  std::string customer_name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip;
  std::string phone;
  // SaleDate as typed, and its day by SaleDayOf (none for no real day or
  // year 0).
  std::string sale_date_text;
  std::optional<std::chrono::year_month_day> sale_date;
  // The payment by PaymentOf: cash, card, or neither for a sale that
  // answers YES to neither question.
  bool cash = false;
  bool card = false;
  std::string card_type;
  // The card type as the day report groups it (FoldedCardType).
  std::string card_type_folded;
  // The card number as the customer's receipt shows it; the expiry and the
  // driver's licence are not taken.
  std::string card_number_masked;
  std::array<std::string, kItemLines> item_text;
  // The seven prices, SubTotal, SalesTax and GrandTotal as stored
  // (kAmountFields' order), and each in ReceiptCents; no cents for an amount
  // that is not finite or is kLargestAddedAmount or more in size.
  std::array<double, kSaleAmounts> amounts{};
  std::array<std::optional<Cents>, kSaleAmounts> cents{};
  // SalesTax is exactly 0, as the day report counts an exempt sale.
  bool tax_exempt = false;
  // A day's figures count the sale (StoredSale::counted).
  bool counted = false;
  RecordDigest digest{};
};

// The row of stored record `number` (647 bytes, not a free record), whose
// digest (RecordDigester::Of, DigestOf) is `digest`.
SaleRow DecodeSaleRow(int number, std::string_view record, const RecordDigest& digest);

}  // namespace tillbok
