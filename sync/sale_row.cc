#include "sync/sale_row.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "console/cp437.h"
#include "owner/csv_text.h"
#include "owner/sale_date.h"
#include "records/sale_print.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// A stored text as the database holds it: unpadded, each byte its code page
// 437 glyph in UTF-8. A NUL within the text is drawn as a blank, so none
// reaches PostgreSQL, whose texts cannot hold one.
std::string Utf8Text(std::string_view stored) {
  std::string text;
  for (const char c : Unpadded(stored)) text += Cp437Utf8(static_cast<std::uint8_t>(c));
  return text;
}

std::string TextOf(std::string_view record, Field field) {
  return Utf8Text(FieldOf(record, field));
}

}  // namespace

RecordDigest DigestOf(const DigestKey& key, std::string_view record) {
  RecordDigest digest;
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(record.data()), record.size(), digest.data(),
           &length) == nullptr ||
      length != digest.size()) {
    // Only a library without SHA-256 fails here.
    throw std::runtime_error("HMAC-SHA-256 is not available");
  }
  return digest;
}

SaleRow DecodeSaleRow(int number, std::string_view record, const DigestKey& key) {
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
  row.sale_date = ParseSaleDate(FieldOf(record, kSaleDate));
  // As the day report and the export read the answers.
  row.cash = FieldOf(record, kCashFlag) == "YES";
  row.card = FieldOf(record, kCardFlag) == "YES";
  row.card_type = TextOf(record, kCardType);
  row.card_type_folded = Utf8Text(FoldedCardType(Unpadded(FieldOf(record, kCardType))));
  row.card_number_masked = Utf8Text(CardDetailsAsPrinted(sale, SaleCopy::kReceipt).number);
  for (int line = 0; line < kItemLines; ++line) {
    row.item_text[line] = TextOf(record, kItemText[line]);
  }
  row.amounts = DecodeAmounts(record);
  for (int i = 0; i < kSaleAmounts; ++i) {
    const double amount = row.amounts[i];
    if (std::isfinite(amount) && std::fabs(amount) < kLargestAddedAmount) {
      row.cents[i] = ReceiptCents(amount);
    }
  }
  row.tax_exempt = row.amounts[kSalesTaxAmount] == 0;
  row.digest = DigestOf(key, record);
  return row;
}

}  // namespace tillbok
