#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/amount_text.h"

namespace tillbok {

// How a stored sale was paid, from its CASH? and CR CARD? answers as the
// receipt reads them: cash is CASH? "YES" with CR CARD? anything else; card
// is CR CARD? "YES" (also where CASH? says "YES" too); a sale that answers
// "YES" to neither was paid in no way the register knows.
enum class Payment { kCash, kCard, kUnanswered };

// The payment of the answers as stored (3 bytes each, padding and all).
Payment PaymentOf(std::string_view cash_answer, std::string_view card_answer);

// What is odd in the answers, which the form never stores: "answers YES to
// both CASH? and CR CARD?, so it counts as card", "answers YES to neither
// ...". Empty when exactly one is "YES".
std::string PaymentDoubt(std::string_view cash_answer, std::string_view card_answer);

// A count (a 4-byte single) as the register reads it: rounded to the
// nearest whole number, or empty where the register stops with "Overflow"
// (outside -32768..32767, or not a number).
std::optional<int> CountAsRead(std::string_view stored_single);

// Why a stored amount is no amount the register can show or add: "not a
// number", "infinite"; empty for a finite one.
std::string_view NotAnAmount(double stored);

// Amounts from this size on are left out of a day's figures, so that 9,999
// of them add up in cents without overflow; no receipt's picture holds one.
inline constexpr double kLargestAddedAmount = 1e12;

// A stored amount in the cents its receipt shows, where a day's figures can
// add it: none for one that is not finite or is kLargestAddedAmount or more.
std::optional<Cents> AddedCents(double stored);

// A SaleDate as the day a day's figures count it on: a real day of the
// calendar from year 1 (the head office's dates have no year 0), or why
// none ("no real day", "in year 0").
struct SaleDay {
  std::optional<std::chrono::year_month_day> day;
  std::string_view why_none;
};
SaleDay SaleDayOf(std::string_view stored_date);

// Why a sale of these amounts is left out of a day's figures
// ("SubTotal is not a finite number", "GrandTotal is too large to add");
// empty when it adds up.
std::string AmountsLeftOut(double sub_total, double sales_tax, double grand_total);

// A stored sale as every reader derives its facts: the payment, the day,
// and whether a day's figures count it. The texts and amounts stay the
// record's (DecodeSale, the scans' DecodeAmounts).
struct StoredSale {
  Payment payment = Payment::kUnanswered;
  SaleDay date;
  // Why no day's figures count the sale (its date first, then its
  // amounts), as the day report tells it; empty when it counts on
  // `date.day`.
  std::string left_out;

  bool counted() const { return left_out.empty(); }
};

// The view of a stored record. Needs the 647 bytes of a sale that is not a
// free record.
StoredSale ReadStoredSale(std::string_view record);

}  // namespace tillbok
