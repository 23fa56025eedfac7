// Any bytes as a stored sale: its CSV row reads back as one row of the
// header's 29 fields, each text the stored one unpadded and in UTF-8 (a date
// that is no real day too), the card number masked as on the receipt, and
// each after an apostrophe when it begins with a formula's first character.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "owner/sales_csv.h"
#include "program/sales_record.h"
#include "records/sale_date.h"
#include "records/sale_print.h"
#include "store/csv_text.h"
#include "tests/owner_csv_reader.h"

namespace {

using namespace tillbok;
using namespace tillbok::sales_fields;

std::string AsUtf8(std::string_view stored) {
  std::string text;
  for (const char c : Unpadded(stored)) {
    text += (c >= 0x20 && c < 0x7F) ? std::string(1, c) : Cp437Utf8(static_cast<std::uint8_t>(c));
  }
  return text;
}

// A text as a cell holds it: guarded where a spreadsheet would run it.
std::string Cell(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    return "'" + text;
  }
  return text;
}

std::string TextOf(std::string_view record, Field field) {
  return Cell(AsUtf8(record.substr(static_cast<std::size_t>(field.offset),
                                   static_cast<std::size_t>(field.width))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSalesRecordLength) return 0;
  const std::string record(reinterpret_cast<const char*>(data), kSalesRecordLength);
  std::string text;
  SalesCsv csv({}, [&](std::string_view piece) { text += piece; });
  csv.Add(1, record);
  csv.Finish();
  const std::vector<std::vector<std::string>> rows = ReadCsv(text);
  if (IsFreeRecordBytes(record)) {
    if (rows.size() != 1) __builtin_trap();
    return 0;
  }
  if (rows.size() != 2 || rows[1].size() != 29) __builtin_trap();
  const std::vector<std::string>& row = rows[1];
  const std::vector<std::pair<int, Field>> texts = {
      {2, kCustomerName}, {3, kAddress},      {4, kCity},         {5, kState},
      {6, kZip},          {7, kPhone},        {9, kCardType},     {11, kItemText[0]},
      {13, kItemText[1]}, {15, kItemText[2]}, {17, kItemText[3]}, {19, kItemText[4]},
      {21, kItemText[5]}, {23, kItemText[6]}};
  for (const auto& [column, field] : texts) {
    if (row[static_cast<std::size_t>(column)] != TextOf(record, field)) __builtin_trap();
  }
  const std::string card(record.substr(static_cast<std::size_t>(kCardNumber.offset),
                                       static_cast<std::size_t>(kCardNumber.width)));
  if (row[10] != Cell(AsUtf8(MaskedCardText(card, 4)))) __builtin_trap();
  if (!ParseSaleDate(record.substr(static_cast<std::size_t>(kSaleDate.offset),
                                   static_cast<std::size_t>(kSaleDate.width))) &&
      row[1] != TextOf(record, kSaleDate)) {
    __builtin_trap();
  }
  return 0;
}
