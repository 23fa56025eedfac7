/*
 * Derives from a sale's stored bytes how it was paid, which day it falls on and whether a day's
 * figures can count it. ReadStoredSale checks the length, cuts the fields out by offset and width
 * and passes them to the small functions before it, which keep no state and can be used without a
 * record.
 */
#include "records/stored_sale.h"

#include <cmath>
#include <stdexcept>

#include "program/record_file.h"
#include "program/sales_record.h"
#include "records/sale_date.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// Compared with the whole 3-byte answer, so "yes" is not a YES.
constexpr std::string_view kYes = "YES";

std::string_view Bytes(std::string_view record, Field field) {
  return record.substr(static_cast<std::size_t>(field.offset),
                       static_cast<std::size_t>(field.width));
}

double Amount(std::string_view record, Field field) { return DecodeReal(Bytes(record, field)); }

}  // namespace

Payment PaymentOf(std::string_view cash_answer, std::string_view card_answer) {
  if (card_answer == kYes) return Payment::kCard;
  if (cash_answer == kYes) return Payment::kCash;
  return Payment::kUnanswered;
}

std::string PaymentDoubt(std::string_view cash_answer, std::string_view card_answer) {
  const bool cash = cash_answer == kYes;
  const bool card = card_answer == kYes;
  if (cash && card) return "answers YES to both CASH? and CR CARD?, so it counts as card";
  if (!cash && !card)
    return "answers YES to neither CASH? nor CR CARD?, so it is not counted as cash";
  return "";
}

std::optional<int> CountAsRead(std::string_view stored_single) {
  const double value = DecodeSingle(stored_single);
  // Negated so that NaN, for which both comparisons are false, ends here too. 32767.4 passes and
  // rounds to 32767; 32767.5 would round to 32768 and is refused.
  if (!(value > -32768.5 && value < 32767.5)) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

std::string_view NotAnAmount(double stored) {
  if (std::isnan(stored)) return "not a number";
  if (std::isinf(stored)) return "infinite";
  return "";
}

std::optional<Cents> AddedCents(double stored) {
  // NaN needs the first test, since the comparison by size is false for it.
  if (!std::isfinite(stored) || std::fabs(stored) >= kLargestAddedAmount) return std::nullopt;
  return ReceiptCents(stored);
}

SaleDay SaleDayOf(std::string_view stored_date) {
  const std::optional<std::chrono::year_month_day> day = ParseSaleDate(stored_date);
  if (!day) return {std::nullopt, "no real day"};
  // ParseSaleDate accepts a date such as 03-02-0000, so year 0 has to be sorted out here.
  if (day->year() < std::chrono::year(1)) return {std::nullopt, "in year 0"};
  return {day, ""};
}

std::string AmountsLeftOut(double sub_total, double sales_tax, double grand_total) {
  const struct {
    std::string_view name;
    double amount;
  } kAmounts[] = {{"SubTotal", sub_total}, {"SalesTax", sales_tax}, {"GrandTotal", grand_total}};
  // The first amount that fails gives the reason; later ones are not looked at.
  for (const auto& [name, amount] : kAmounts) {
    if (!std::isfinite(amount)) return std::string(name) + " is not a finite number";
    if (std::fabs(amount) >= kLargestAddedAmount) return std::string(name) + " is too large to add";
  }
  return "";
}

StoredSale ReadStoredSale(std::string_view record) {
  // A shorter record would otherwise give cut-off fields or a std::out_of_range from substr.
  if (record.size() != static_cast<std::size_t>(kSalesRecordLength)) {
    throw std::invalid_argument("a stored sale is " + std::to_string(kSalesRecordLength) +
                                " bytes, not " + std::to_string(record.size()));
  }
  StoredSale sale;
  sale.payment = PaymentOf(Bytes(record, kCashFlag), Bytes(record, kCardFlag));
  sale.date = SaleDayOf(Bytes(record, kSaleDate));
  // Amounts are looked at only when there is a day, so a sale with both a bad date and a NaN
  // amount is reported for its date.
  if (!sale.date.day) {
    sale.left_out = "its date is " + std::string(sale.date.why_none);
  } else {
    sale.left_out = AmountsLeftOut(Amount(record, kSubTotal), Amount(record, kSalesTax),
                                   Amount(record, kGrandTotal));
  }
  return sale;
}

}  // namespace tillbok
