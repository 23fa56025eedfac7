#include "sync/sale_row.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdint>
#include <stdexcept>

#include "console/cp437.h"
#include "records/card_type.h"
#include "records/sale_date.h"
#include "records/sale_print.h"
#include "records/stored_sale.h"
#include "store/csv_text.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// A stored text as the database holds it: unpadded, each byte its code page
// 437 glyph in UTF-8. A NUL within the text is drawn as a blank, so none
// reaches PostgreSQL, whose texts cannot hold one.
std::string Utf8Text(std::string_view stored) {
  const std::string_view unpadded = Unpadded(stored);
  std::string text;
  text.reserve(unpadded.size());
  for (const char c : unpadded) {
    // Printable ASCII is its own glyph; only the rest need the table.
    if (c >= 0x20 && c < 0x7F) {
      text += c;
    } else {
      text += Cp437Utf8(static_cast<std::uint8_t>(c));
    }
  }
  return text;
}

[[noreturn]] void NoHmac() { throw std::runtime_error("HMAC-SHA-256 is not available"); }

std::string TextOf(std::string_view record, Field field) {
  return Utf8Text(FieldOf(record, field));
}

}  // namespace

RecordDigester::RecordDigester(const DigestKey& key)
    : mac_(EVP_MAC_fetch(nullptr, "HMAC", nullptr)),
      context_(mac_ != nullptr ? EVP_MAC_CTX_new(mac_) : nullptr) {
  char sha256[] = "SHA256";
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha256, 0),
      OSSL_PARAM_construct_end()};
  if (context_ == nullptr || EVP_MAC_init(context_, key.data(), key.size(), parameters) != 1) {
    EVP_MAC_CTX_free(context_);
    EVP_MAC_free(mac_);
    NoHmac();
  }
}

RecordDigester::~RecordDigester() {
  EVP_MAC_CTX_free(context_);
  EVP_MAC_free(mac_);
}

RecordDigest RecordDigester::Of(std::string_view record) {
  RecordDigest digest;
  std::size_t length = 0;
  // Without a key, init starts again with the key set up before.
  if (EVP_MAC_init(context_, nullptr, 0, nullptr) != 1 ||
      EVP_MAC_update(context_, reinterpret_cast<const unsigned char*>(record.data()),
                     record.size()) != 1 ||
      EVP_MAC_final(context_, digest.data(), &length, digest.size()) != 1 ||
      length != digest.size()) {
    NoHmac();
  }
  return digest;
}

RecordDigest DigestOf(const DigestKey& key, std::string_view record) {
  return RecordDigester(key).Of(record);
}

SaleRow DecodeSaleRow(int number, std::string_view record, const RecordDigest& digest) {
  // DecodeSale checks the record's length for the rest.
  const SalesRecord sale = DecodeSale(record);
  SaleRow row;
  row.number = number;
  row.customer_name = TextOf(record, kCustomerName);
  row.address = TextOf(record, kAddress);
  row.city = TextOf(record, kCity);
  row.state = TextOf(record, kState);
  row.zip = TextOf(record, kZip);
  row.phone = TextOf(record, kPhone);
  row.sale_date_text = TextOf(record, kSaleDate);
  // The day, the payment and whether a day's figures count the sale, by the
  // rules the day report reads it with, so the views count as it does; a
  // sale that is not cash under card.
  const StoredSale stored = ReadStoredSale(record);
  row.sale_date = stored.date.day;
  row.cash = stored.payment == Payment::kCash;
  row.card = stored.payment == Payment::kCard;
  row.counted = stored.counted();
  row.card_type = TextOf(record, kCardType);
  row.card_type_folded = Utf8Text(FoldedCardType(Unpadded(FieldOf(record, kCardType))));
  row.card_number_masked = Utf8Text(CardDetailsAsPrinted(sale, SaleCopy::kReceipt).number);
  for (int line = 0; line < kItemLines; ++line) {
    row.item_text[line] = TextOf(record, kItemText[line]);
  }
  row.amounts = DecodeAmounts(record);
  for (int i = 0; i < kSaleAmounts; ++i) row.cents[i] = AddedCents(row.amounts[i]);
  row.tax_exempt = row.amounts[kSalesTaxAmount] == 0;
  row.digest = digest;
  return row;
}

}  // namespace tillbok
