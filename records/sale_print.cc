/*
 * Lays out a stored sale as text and prints its receipt. PrintSaleReceipt takes the sale number
 * from program.state.ReceiptSale, reads the sale and the printer setting, picks the wide or the
 * narrow layout and hands the lines to PrintLines. SaleLines gets its card details through
 * CardDetailsAsPrinted, which decides by the kind of copy whether they are masked.
 */
#include "records/sale_print.h"

#include <cstdint>

#include "console/picture.h"
#include "records/narrow_print.h"
#include "records/printer_recovery.h"
#include "records/sales_file.h"
#include "records/stored_sale.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";
constexpr std::string_view kTaxPicture = "###,###.##";
constexpr int kCardDigitsShown = 4;
constexpr std::string_view kAlteration = "C";

}  // namespace

std::string MaskedCardText(std::string_view text, int keep) {
  std::string masked(text);
  std::size_t shown = text.size();
  // Steps back from the end until `keep` characters that are not blanks have been passed; `shown`
  // is then the index of the first one kept. For "1234 5678" and 4 it stops at 5, giving "XXXX
  // 5678". With 0 the loop does not run and the whole text is masked.
  for (int kept = 0; shown > 0 && kept < keep; --shown) {
    if (text[shown - 1] != ' ') ++kept;
  }
  for (std::size_t i = 0; i < shown; ++i) {
    if (masked[i] != ' ') masked[i] = 'X';
  }
  return masked;
}

PrintedCardDetails CardDetailsAsPrinted(const SalesRecord& sale, SaleCopy copy) {
  if (copy == SaleCopy::kRecord) return {sale.CardNumber, sale.CardExpiry, sale.DriversLicence};
  return {MaskedCardText(sale.CardNumber, kCardDigitsShown), MaskedCardText(sale.CardExpiry, 0),
          MaskedCardText(sale.DriversLicence, 0)};
}

std::vector<std::string> SaleLines(const SalesRecord& sale, int number,
                                   std::string_view company_name, SaleCopy copy) {
  const bool receipt = copy == SaleCopy::kReceipt;
  // The names bind by position, so they must follow the field order of PrintedCardDetails; all
  // three are strings, and a swap would still compile.
  const auto [card_number, card_expiry, licence] = CardDetailsAsPrinted(sale, copy);
  std::vector<std::string> lines = {
      "",
      "",
      "    " + std::string(company_name),
      "SALE #" + IntegerText(static_cast<std::int16_t>(number)),
      "NAME - " + sale.CustomerName + ", ADDRESS - " + sale.Address,
      "CITY - " + sale.City + ", STATE - " + sale.State + ", ZIP - " + sale.Zip,
      "DATE - " + sale.SaleDate + ", CASH? - " + sale.CashFlag + ",  CR CARD? - " + sale.CardFlag +
          ", PH - " + sale.Phone,
      "CARD TYPE - " + sale.CardType + ",  CARD NUMBER -  " + card_number,
      "EXP. DATE - " + card_expiry + ", DRIVERS LIC # - " + licence,
  };
  for (int line = 0; line < kItemLines; ++line) {
    lines.push_back("ITEM #" + std::to_string(line + 1) + " - " + sale.ItemText[line] + " " +
                    FormatUsing(kAmountPicture, sale.ItemPrice[line]));
  }
  if (receipt) lines.push_back("");
  lines.push_back("SUB TOTAL " + FormatUsing(kAmountPicture, sale.SubTotal));
  // The "$" and two blanks before the 10-column tax picture make up the 13 columns of
  // kAmountPicture, so the three amounts end in the same column.
  lines.push_back("SALES TAX $  " + FormatUsing(kTaxPicture, sale.SalesTax));
  lines.push_back("THE TOTAL " + FormatUsing(kAmountPicture, sale.GrandTotal));
  lines.push_back("");
  lines.push_back(std::string(71, 'x'));
  return lines;
}

bool IsCashSale(const SalesRecord& sale) {
  return PaymentOf(sale.CashFlag, sale.CardFlag) == Payment::kCash;
}

void PrintSaleReceipt(Program& program) {
  const int number = program.state.ReceiptSale;
  const SalesRecord sale = ReadSale(program, number);
  const PrinterSetting setting = ReadPrinterSetting(program);
  const std::string_view company = program.state.CompanyName;
  // Any kind other than kLine takes the narrow layout and so needs a usable setting.width.
  const std::vector<std::string> lines =
      setting.kind == PrinterKind::kLine
          ? SaleLines(sale, number, company, SaleCopy::kReceipt)
          : NarrowSaleLines(sale, number, company, SaleCopy::kReceipt, setting.width);
  // An altered sale's money was taken when it was first sold.
  const bool new_sale = program.state.EntryMode != kAlteration;
  // The drawer needs both a new sale and cash payment; PrintLines applies the frame only on a
  // receipt printer.
  PrintLines(program.console, setting, lines,
             {.open_drawer = new_sale && IsCashSale(sale), .cut = true});
}

}  // namespace tillbok
