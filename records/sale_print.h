#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "program/sales_record.h"

namespace tillbok {

// A stored sale as the printer shows it: the customer's receipt, or the shop's
// own copy that the record screens print.
enum class SaleCopy {
  // 22 lines; the card number shows only its last four characters, the
  // expiry and the driver's licence none (the rest as "X"), since the
  // customer takes it away.
  kReceipt,
  // 21 lines (no empty line before the subtotal), every field as stored.
  kRecord,
};

// The lines of sale `number`, texts at their full stored width so that every
// label stands in the same column, amounts in their pictures.
std::vector<std::string> SaleLines(const SalesRecord& sale, int number,
                                   std::string_view company_name, SaleCopy copy);

// A card detail as a receipt may show it: every character that is not a
// blank becomes "X" but the last `keep` of them; blanks stay.
std::string MaskedCardText(std::string_view text, int keep);

// The card number, expiry and driver's licence as a copy prints them:
// masked on the customer's receipt, as stored on the shop's record copy.
struct PrintedCardDetails {
  std::string number;
  std::string expiry;
  std::string licence;
};
PrintedCardDetails CardDetailsAsPrinted(const SalesRecord& sale, SaleCopy copy);

// A sale paid in cash by PaymentOf: the receipt printer's drawer opens for
// it.
bool IsCashSale(const SalesRecord& sale);

// Reads sale ReceiptSale from SALES.REC and prints its receipt in the
// shop's printer setting, read afresh: each line under PrinterRecovery on
// the line printer; on a receipt printer laid out for its width, framed as
// a whole print, with the drawer pulse for a new cash sale (never under
// alteration, EntryMode "C").
void PrintSaleReceipt(Program& program);

}  // namespace tillbok
