#pragma once

#include <array>
#include <string>
#include <string_view>

#include "program/record_file.h"

namespace tillbok {

// SALES.REC: one 647-byte record per sale; a sale's number is its record
// number, 1 to 9999, and is not stored in the record.
inline constexpr int kSalesRecordLength = 647;
inline constexpr int kHighestSale = 9999;
inline constexpr int kItemLines = 7;

namespace sales_fields {
inline constexpr Field kCustomerName{0, 20};
inline constexpr Field kAddress{20, 24};
inline constexpr Field kCity{44, 15};
inline constexpr Field kState{59, 12};
inline constexpr Field kZip{71, 5};
inline constexpr Field kPhone{76, 18};
inline constexpr Field kSaleDate{94, 10};
inline constexpr Field kCashFlag{104, 3};
inline constexpr Field kCardFlag{107, 3};
inline constexpr Field kCardType{110, 15};
inline constexpr Field kCardNumber{125, 23};
inline constexpr Field kCardExpiry{148, 9};
inline constexpr Field kDriversLicence{157, 36};
// Line n's text and price (n from 1) are entry n - 1 of these.
inline constexpr std::array<Field, kItemLines> kItemText{
    {{193, 48}, {253, 48}, {313, 48}, {373, 48}, {433, 48}, {493, 48}, {553, 48}}};
inline constexpr std::array<Field, kItemLines> kItemPrice{
    {{241, 12}, {301, 12}, {361, 12}, {421, 12}, {481, 12}, {541, 12}, {601, 12}}};
inline constexpr Field kSubTotal{613, 12};
inline constexpr Field kSalesTax{625, 10};
inline constexpr Field kGrandTotal{635, 12};

inline constexpr std::array<Field, 30> kAll{
    kCustomerName,   kAddress,     kCity,         kState,       kZip,          kPhone,
    kSaleDate,       kCashFlag,    kCardFlag,     kCardType,    kCardNumber,   kCardExpiry,
    kDriversLicence, kItemText[0], kItemPrice[0], kItemText[1], kItemPrice[1], kItemText[2],
    kItemPrice[2],   kItemText[3], kItemPrice[3], kItemText[4], kItemPrice[4], kItemText[5],
    kItemPrice[5],   kItemText[6], kItemPrice[6], kSubTotal,    kSalesTax,     kGrandTotal};
static_assert(FieldsFillRecord(kAll, kSalesRecordLength));
}  // namespace sales_fields

inline constexpr RecordFormat kSalesFile{"SALES.REC", kSalesRecordLength, sales_fields::kAll};

// One sale as stored. Read back, each text is its field's full width
// (blank-padded; NUL bytes for a record never written).
struct SalesRecord {
  std::string CustomerName;
  std::string Address;
  std::string City;
  std::string State;
  std::string Zip;
  std::string Phone;
  std::string SaleDate;
  std::string CashFlag;
  std::string CardFlag;
  std::string CardType;
  std::string CardNumber;
  std::string CardExpiry;
  std::string DriversLicence;
  // Line n (from 1) is entry n - 1.
  std::array<std::string, kItemLines> ItemText;
  std::array<double, kItemLines> ItemPrice{};
  double SubTotal = 0;
  double SalesTax = 0;
  double GrandTotal = 0;
};

// The 647 bytes of a sale: texts left-justified and cut or blank-padded to
// their fields, amounts as 8 IEEE-754 bytes and blanks.
std::string EncodeSale(const SalesRecord& sale);
// Needs exactly 647 bytes.
SalesRecord DecodeSale(std::string_view record);

// True for a record never written: its SaleDate's first 8 bytes decode to 0.
bool IsFreeRecord(const SalesRecord& sale);
// The same test on a record's stored bytes, in place: scans make it on
// every record they pass.
inline bool IsFreeRecordBytes(std::string_view record) {
  const Field date = sales_fields::kSaleDate;
  return DecodeReal(record.substr(static_cast<std::size_t>(date.offset),
                                  static_cast<std::size_t>(date.width))) == 0;
}

}  // namespace tillbok
