/*
 * Picks out the bytes below 32 and the byte 127 in a stored sale's texts and names the fields that
 * hold them in one line. SaleFieldsWithControlCodes cuts each listed field from the record and
 * passes it to ControlCodes, whose empty answer drops the field. No state is kept between calls.
 */
#include "owner/control_codes.h"

#include <array>
#include <bitset>
#include <utility>

#include "program/sales_record.h"
#include "store/sales_scan.h"

namespace tillbok {

namespace {

using namespace sales_fields;

// The order here is the order of the names in the answer.
constexpr std::array<std::pair<Field, std::string_view>, 20> kTextFields{{
    {kCustomerName, "CustomerName"},
    {kAddress, "Address"},
    {kCity, "City"},
    {kState, "State"},
    {kZip, "Zip"},
    {kPhone, "Phone"},
    {kSaleDate, "SaleDate"},
    {kCashFlag, "CashFlag"},
    {kCardFlag, "CardFlag"},
    {kCardType, "CardType"},
    {kCardNumber, "CardNumber"},
    {kCardExpiry, "CardExpiry"},
    {kDriversLicence, "DriversLicence"},
    {kItemText[0], "ItemText1"},
    {kItemText[1], "ItemText2"},
    {kItemText[2], "ItemText3"},
    {kItemText[3], "ItemText4"},
    {kItemText[4], "ItemText5"},
    {kItemText[5], "ItemText6"},
    {kItemText[6], "ItemText7"},
}};

// Every field of the record is a text or one of the amounts.
static_assert(kTextFields.size() + kSaleAmounts == kAll.size());

constexpr int kDelete = 127;

}  // namespace

std::vector<int> ControlCodes(std::string_view text) {
  // One bit for each code drops repeats, and reading the bits upwards sorts them: 27, 0, 27, 7
  // gives 0, 7, 27.
  std::bitset<kDelete + 1> seen;
  for (const char c : text) {
    // Where char is signed, a byte such as 0x82 would be negative and pass for one below 32.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == kDelete) seen.set(code);
  }
  std::vector<int> codes;
  for (int code = 0; code <= kDelete; ++code) {
    if (seen[static_cast<std::size_t>(code)]) codes.push_back(code);
  }
  return codes;
}

std::string SaleFieldsWithControlCodes(std::string_view record) {
  std::string named;
  for (const auto& [field, name] : kTextFields) {
    const std::vector<int> codes = ControlCodes(FieldOf(record, field));
    if (codes.empty()) continue;
    named += (named.empty() ? "" : ", ") + std::string(name) + " (";
    for (std::size_t i = 0; i < codes.size(); ++i) {
      named += (i == 0 ? "" : ", ") + std::to_string(codes[i]);
    }
    named += ')';
  }
  return named;
}

}  // namespace tillbok
