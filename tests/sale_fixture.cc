/*
 * Builds sales records for tests, along with the bytes that record files hold for them. One sample
 * sale exists twice, as a filled record and as a byte image written out field by field without
 * calling the encoder, so the two must be changed together. Other sales are built from a few
 * arguments and passed through the encoder and decoder. Small helpers produce single padded
 * fields, from which tests assemble expected file contents.
 */
#include "tests/sale_fixture.h"

#include "tests/program_fixture.h"

namespace tillbok {

SalesRecord SampleSale() {
  SalesRecord sale;
  sale.CustomerName = "JONATHAN Q. PUBLIC-SMITHERS";
  sale.Address = "12 HIGH STREET";
  sale.City = "SPRINGFIELD";
  sale.State = "IL";
  sale.Zip = "62701";
  sale.Phone = "(217) 555-0101";
  sale.SaleDate = "12-23-2026";
  sale.CashFlag = "NO ";
  sale.CardFlag = "YES";
  sale.CardType = "VISA";
  sale.CardNumber = "4111 1111 1111 1111";
  sale.CardExpiry = "12/28";
  sale.DriversLicence = "S123-4567-8901";
  sale.ItemText[0] = "WIDGET";
  // The amounts are exact in binary, so their stored bytes carry no rounding: 12.5 + 0.25 + 2 =
  // 14.75, and 1.25 tax makes 16. The tax is a set figure, not 0.08 of the subtotal.
  sale.ItemPrice[0] = 12.5;
  sale.ItemText[1] = "BRASS BOLTS, HEX HEAD, 10MM, BOX OF ONE HUNDRED AND TWENTY";
  sale.ItemPrice[1] = 0.25;
  sale.ItemText[6] = "GASKET";
  sale.ItemPrice[6] = 2;
  sale.SubTotal = 14.75;
  sale.SalesTax = 1.25;
  sale.GrandTotal = 16;
  return sale;
}

std::string SampleSaleBytes() {
  std::string empty_lines;  // lines 3 to 6: no text, price 0
  // Each pass adds 48 + 8 + 4 = 60 bytes, 240 in all, which moves GASKET from offset 313 to 553.
  for (int line = 3; line <= 6; ++line) {
    empty_lines += std::string(48, ' ') + Bytes("00 00 00 00 00 00 00 00 20 20 20 20");
  }
  // The numbers at the right are byte offsets. Doubles are stored low byte first, with four blanks
  // after them, except the tax at 625, which has two; the last field therefore ends at 635 + 12 =
  // 647.
  return std::string(
             "JONATHAN Q. PUBLIC-S"                                 // 0 CustomerName, cut
             "12 HIGH STREET          "                             // 20 Address
             "SPRINGFIELD    "                                      // 44 City
             "IL          "                                         // 59 State
             "62701"                                                // 71 Zip
             "(217) 555-0101    "                                   // 76 Phone
             "12-23-2026"                                           // 94 SaleDate
             "NO "                                                  // 104 CashFlag
             "YES"                                                  // 107 CardFlag
             "VISA           "                                      // 110 CardType
             "4111 1111 1111 1111    "                              // 125 CardNumber
             "12/28    "                                            // 148 CardExpiry
             "S123-4567-8901                      "                 // 157 DriversLicence
             "WIDGET                                          ") +  // 193
         Bytes("00 00 00 00 00 00 29 40 20 20 20 20") +             // 241: 12.5
         "BRASS BOLTS, HEX HEAD, 10MM, BOX OF ONE HUNDRED " +       // 253, cut
         Bytes("00 00 00 00 00 00 D0 3F 20 20 20 20") +             // 301: 0.25
         empty_lines +                                              // 313
         "GASKET                                          " +       // 553
         Bytes("00 00 00 00 00 00 00 40 20 20 20 20") +             // 601: 2
         Bytes("00 00 00 00 00 80 2D 40 20 20 20 20") +             // 613: 14.75
         Bytes("00 00 00 00 00 00 F4 3F 20 20") +                   // 625: 1.25
         Bytes("00 00 00 00 00 00 30 40 20 20 20 20");              // 635: 16
}

SalesRecord StoredSale(std::string_view name, double price, std::string_view date, bool exempt) {
  SalesRecord sale;
  sale.CustomerName = name;
  sale.Address = "1 MAIN ST";
  sale.City = "SPRINGFIELD";
  sale.State = "IL";
  sale.Zip = "62701";
  sale.Phone = "555-0101";
  sale.SaleDate = date;
  sale.CashFlag = "NO";
  sale.CardFlag = "YES";
  sale.CardType = "VISA";
  sale.CardNumber = "4111 1111 1111 1234";
  sale.CardExpiry = "12/28";
  sale.DriversLicence = "D-1";
  sale.ItemText[0] = "ITEM";
  sale.ItemPrice[0] = price;
  sale.SubTotal = price;
  // The tax is not rounded to cents: a price of 12.5 gives 1, but 0.3 gives 0.024.
  sale.SalesTax = exempt ? 0 : 0.08 * price;
  sale.GrandTotal = sale.SubTotal + sale.SalesTax;
  // The round trip gives texts their stored widths, so compare them with Padded values, not with
  // the short literals above.
  return DecodeSale(EncodeSale(sale));
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  // resize does both jobs: "NO" at width 3 gains a blank, while a longer text loses its end.
  padded.resize(width, ' ');
  return padded;
}

// Real(16) gives the same 12 bytes that end SampleSaleBytes.
std::string Real(double value) { return EncodeReal(value) + "    "; }
std::string Count(double value) { return EncodeSingle(value) + " "; }

}  // namespace tillbok
