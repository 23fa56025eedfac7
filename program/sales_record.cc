/*
 * Converts a sale between its separate values and the fixed-width bytes kept on disk. Two tables
 * pair the texts and amounts outside the item lines with their places in the record, and encoding
 * and decoding walk the same tables, so both directions agree on where a value lies. Item lines
 * are handled by index, and amounts pass through EncodeReal and DecodeReal on the way.
 */
#include "program/sales_record.h"

#include <stdexcept>

namespace tillbok {

using namespace sales_fields;

namespace {

// The texts outside the item lines, each with its field.
constexpr struct {
  Field field;
  std::string SalesRecord::*text;
} kTexts[] = {
    {kCustomerName, &SalesRecord::CustomerName},
    {kAddress, &SalesRecord::Address},
    {kCity, &SalesRecord::City},
    {kState, &SalesRecord::State},
    {kZip, &SalesRecord::Zip},
    {kPhone, &SalesRecord::Phone},
    {kSaleDate, &SalesRecord::SaleDate},
    {kCashFlag, &SalesRecord::CashFlag},
    {kCardFlag, &SalesRecord::CardFlag},
    {kCardType, &SalesRecord::CardType},
    {kCardNumber, &SalesRecord::CardNumber},
    {kCardExpiry, &SalesRecord::CardExpiry},
    {kDriversLicence, &SalesRecord::DriversLicence},
};

// The amounts outside the item lines.
constexpr struct {
  Field field;
  double SalesRecord::*amount;
} kAmounts[] = {
    {kSubTotal, &SalesRecord::SubTotal},
    {kSalesTax, &SalesRecord::SalesTax},
    {kGrandTotal, &SalesRecord::GrandTotal},
};

}  // namespace

std::string EncodeSale(const SalesRecord& sale) {
  std::string record(kSalesRecordLength, '\0');
  // `.*` binds looser than `.`, so this reads as sale.*(text.text): the member the table entry
  // points to.
  for (const auto& text : kTexts) SetField(record, text.field, sale.*text.text);
  for (int line = 0; line < kItemLines; ++line) {
    SetField(record, kItemText[line], sale.ItemText[line]);
    SetField(record, kItemPrice[line], EncodeReal(sale.ItemPrice[line]));
  }
  for (const auto& amount : kAmounts)
    SetField(record, amount.field, EncodeReal(sale.*amount.amount));
  return record;
}

SalesRecord DecodeSale(std::string_view record) {
  // Checked first because the last field ends at byte 635 + 12 = 647.
  if (record.size() != kSalesRecordLength) throw std::invalid_argument("not a sales record");
  SalesRecord sale;
  for (const auto& text : kTexts) sale.*text.text = GetField(record, text.field);
  for (int line = 0; line < kItemLines; ++line) {
    sale.ItemText[line] = GetField(record, kItemText[line]);
    sale.ItemPrice[line] = DecodeReal(GetField(record, kItemPrice[line]));
  }
  for (const auto& amount : kAmounts) {
    sale.*amount.amount = DecodeReal(GetField(record, amount.field));
  }
  return sale;
}

// Compares a number, not text: ten blanks decode to a nonzero value, so a blank date counts as
// used.
bool IsFreeRecord(const SalesRecord& sale) { return DecodeReal(sale.SaleDate) == 0; }

}  // namespace tillbok
