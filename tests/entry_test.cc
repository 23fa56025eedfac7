// Sales entry from the main menu: the form, the item lines and totals, the
// options line, the stored files and the receipt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/picture.h"
#include "console/program_end.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"
#include "tests/screen_text.h"
#include "tests/shop_scenario.h"

namespace tillbok {
namespace {

// A cash sale of two items: 12.50 and 2.25; Enter on line 3 ends the list.
const std::vector<std::string_view> kCashSale = {"JANE DOE", "1 MAIN ST", "SPRINGFIELD", "IL",
                                                 "62701",    "555-0101",  "Y",           "WIDGET",
                                                 "12.50",    "BOLTS",     "2.25",        ""};

// The cash sale as it is stored on 12-23-2026 at a rate of 0.08.
SalesRecord StoredCashSale() {
  SalesRecord sale;
  sale.CustomerName = "JANE DOE";
  sale.Address = "1 MAIN ST";
  sale.City = "SPRINGFIELD";
  sale.State = "IL";
  sale.Zip = "62701";
  sale.Phone = "555-0101";
  sale.SaleDate = "12-23-2026";
  sale.CashFlag = "YES";
  sale.CardFlag = "NO";
  sale.ItemText[0] = "WIDGET";
  sale.ItemPrice[0] = 12.5;
  sale.ItemText[1] = "BOLTS";
  sale.ItemPrice[1] = 2.25;
  sale.SubTotal = 14.75;
  // Tax and total are written as unrounded expressions, because the stored bytes are compared
  // exactly. The product comes to about 1.18 and the total to about 15.93, which is what the
  // screen shows after formatting, but a literal 1.18 might differ in its last bit.
  sale.SalesTax = 0.08 * 14.75;
  sale.GrandTotal = 14.75 + 0.08 * 14.75;
  return sale;
}

// Adds to the shop scenario a way to type the same seven item lines with and without refused
// prices and to photograph the form at matching moments. Tests then compare the two sets of
// screens cell by cell.
class EntryTest : public ShopScenario {
 protected:
  // What a run that ends at the options line showed: while the price of the
  // refused line was asked again, once it was taken (the next line asked or
  // the options line shown), and at the options line.
  struct PriceScreens {
    // With an empty list of refusals this is simply the screen at the first asking of the price,
    // so it tells something only for runs that had a refusal.
    TextScreen while_refused;
    TextScreen after_price;
    TextScreen at_options;
  };

  // `script` (up to the first item line), then the seven item lines with
  // `items` as their texts and prices in turn; the price of line `line` is
  // first answered with each of `refused`.
  PriceScreens TypeItems(Script script, const std::vector<std::string_view>& items, int line,
                         const std::vector<std::string_view>& refused) {
    // The callbacks below write into this local through references, so the script has to be run
    // before the function returns. The script itself is a copy, which lets a caller reuse one
    // common beginning for many runs.
    PriceScreens screens;
    for (int k = 1; k <= kItemLines; ++k) {
      Answers(script, {items[2 * k - 2]});
      if (k == line) {
        // The refused replies go in after the line's text and before the price that is accepted,
        // so the screen is taken while the price is being asked once more.
        Answers(script, refused).Then([&] { screens.while_refused = device().screen(); });
      }
      Answers(script, {items[2 * k - 1]});
      if (k == line) script.Then([&] { screens.after_price = device().screen(); });
    }
    script.Then([&] { screens.at_options = device().screen(); });
    // The script stops at the options line without choosing an option, so the register is still
    // running and no sale is saved. Repeated calls within one test thus start from the same files.
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    return screens;
  }
};

TEST_F(EntryTest, NewSaleScreenShowsTheSettingsTotalsAndTheNumberItWillGet) {
  // DAYTOTAL.REC holds the dollar total, the number of sales and the tax, in that order;
  // EXEMPT1.REC holds the exempt total; LASTDOLL.REC holds the last sale's total and its number.
  // The amounts all differ, so a figure shown in the wrong place fails the test.
  WriteBytes(File("DAYTOTAL.REC"), Real(1234.5) + Count(4) + Real(98.76));
  WriteBytes(File("EXEMPT1.REC"), Real(20));
  WriteBytes(File("LASTDOLL.REC"), Real(10.8) + Count(4));
  EXPECT_EQ(Run(ToEntry()), std::nullopt);
  EXPECT_EQ(Text(2, 4, 74), Padded("CORNER SHOP", 74));
  EXPECT_EQ(AttributeAt(2, 4), Attribute(14, 1));
  EXPECT_EQ(Text(23, 33, 4), ".080");
  EXPECT_EQ(AttributeAt(23, 33), Attribute(14, 1));
  EXPECT_EQ(Text(10, 23, 13), "$       20.00");
  EXPECT_EQ(Text(10, 42, 37), " Last Saved: Sale # 4   $       10.80");
  EXPECT_EQ(AttributeAt(10, 42), Attribute(14, 1));
  EXPECT_EQ(AttributeAt(10, 62), Attribute(15, 1));
  // The announced number is the stored count plus one: 4 sales give 5 here, while the last-saved
  // line above goes on naming sale 4.
  EXPECT_EQ(Text(6, 16, 3), " 5 ");
  EXPECT_EQ(Text(6, 36, 13), "$    1,234.50");
  EXPECT_EQ(Text(6, 60, 11), "$     98.76");
  EXPECT_EQ(AttributeAt(6, 36), Attribute(3, 0));
  EXPECT_EQ(AttributeAt(6, 16), Attribute(3, 0));
  // The form begins with the customer's name.
  EXPECT_EQ(Text(11, 19, 1), "?");
  EXPECT_EQ(AttributeAt(11, 19), Attribute(28, 1));
  // The cursor stays on the cell of the "?" and not behind it, so the first character of the
  // answer takes the prompt's place.
  EXPECT_EQ(screen().row(), 11);
  EXPECT_EQ(screen().column(), 19);
}

TEST_F(EntryTest, FirstStartShowsZerosAndSaleOne) {
  // The scenario provides a tax rate. Without its file the rate must read as zero, which row 23
  // shows as .000, and the start must not fail.
  std::filesystem::remove(File("TAX.REC"));
  EXPECT_EQ(Run(ToEntry()), std::nullopt);
  EXPECT_EQ(Text(6, 16, 3), " 1 ");
  EXPECT_EQ(Text(6, 36, 13), "$        0.00");
  EXPECT_EQ(Text(6, 60, 11), "$      0.00");
  EXPECT_EQ(Text(10, 42, 37), " Last Saved: Sale # 0   $        0.00");
  EXPECT_EQ(Text(23, 33, 4), ".000");
  // This form of file_size throws when the file does not exist, so the check asks for two things:
  // DAYTOTAL.REC is there after the start, and it is still empty.
  EXPECT_EQ(std::filesystem::file_size(File("DAYTOTAL.REC")), 0u);
}

TEST_F(EntryTest, WholeCashSaleIsStoredWithTheTotalsAndTheNextSaleFollows) {
  Script script = ToEntry();
  Answers(script, kCashSale).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);

  const SalesRecord sale = StoredCashSale();
  EXPECT_EQ(ReadBytes(File("SALES.REC")), EncodeSale(sale));
  // The totals start from nothing, so after one sale they must equal that sale's own figures: its
  // total, a count of 1 and its tax.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")),
            Real(sale.GrandTotal) + Count(1) + Real(sale.SalesTax));
  EXPECT_EQ(ReadBytes(File("LASTDOLL.REC")), Real(sale.GrandTotal) + Count(1));
  EXPECT_EQ(std::filesystem::file_size(File("EXEMPT1.REC")), 0u) << "a taxed sale";
  EXPECT_EQ(device().printed(), "") << "S does not print";

  // The entry screen again, for sale 2, with the first sale in its figures.
  EXPECT_EQ(Text(6, 16, 3), " 2 ");
  EXPECT_EQ(Text(6, 36, 13), "$       15.93");
  EXPECT_EQ(Text(6, 60, 11), "$      1.18");
  EXPECT_EQ(Text(10, 42, 37), " Last Saved: Sale # 1   $       15.93");
  // The name field is 20 columns wide. Blanks behind the "?" prove that JANE DOE was erased for
  // the new sale; a redo, in contrast, leaves the old answer standing.
  EXPECT_EQ(Text(11, 19, 20), "?" + std::string(19, ' ')) << "a fresh form";
}

TEST_F(EntryTest, AnswersAreShownInTheirPlacesAndTotalsOnRowTwentyThree) {
  TextScreen at_options;
  Script script = ToEntry();
  // The screen is taken from inside the script, when the last answer has been handled and the
  // options line waits for its key.
  Answers(script, kCashSale).Then([&] { at_options = device().screen(); });
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  static const ShownText kPlaces[] = {
      {11, 19, "JANE DOE            "},
      {11, 55, "1 MAIN ST               "},
      {12, 10, "SPRINGFIELD    "},
      {12, 32, "IL          "},
      {12, 49, "62701"},
      {12, 61, "555-0101           "},
      {13, 18, "12-23-2026"},
      {13, 51, " YES"},
      {13, 71, " NO "},
      {16, 13, "WIDGET "},
      {16, 62, " $       12.50"},
      {17, 13, "BOLTS "},
      {17, 62, " $        2.25"},
      {18, 13, "_ "},
      {23, 15, "       14.75"},
      {23, 39, "      1.18"},
      {23, 64, "       15.93"},
      {1, 4, " OPTIONS: S = Save, P = Print & save, R = Redo, Q = Quit, M = Main menu! "},
  };
  // The expected texts carry their trailing blanks on purpose: they check that what an answer does
  // not fill is blank, not only that the answer is there. Row 18 shows the mark on the line whose
  // Enter ended the list.
  EXPECT_EQ(FirstMismatch(at_options, kPlaces), "");
  EXPECT_EQ(at_options.AttributeAt(11, 19), Attribute(15, 1));
  // JANE DOE covers columns 19 to 26 of a field that runs to column 38, so column 30 is behind the
  // answer but still inside the field.
  EXPECT_EQ(at_options.AttributeAt(11, 30), Attribute(1, 1)) << "the erased rest of the field";
  EXPECT_EQ(at_options.AttributeAt(1, 4), Attribute(31, 4));
  EXPECT_EQ(at_options.AttributeAt(1, 13), Attribute(15, 4));
  EXPECT_EQ(at_options.AttributeAt(23, 64), Attribute(15, 1));
  // Only the options line rings; every answer chirped.
  EXPECT_EQ(device().bells().size(), 1u);
}

// A card sale whose name is longer than its field: 199.99 for a tent.
const std::vector<std::string_view> kCardSale = {"ALEXANDRA KOWALSKI-BRANDT",
                                                 "22 OAK AVENUE",
                                                 "RIVERTON",
                                                 "WY",
                                                 "82501",
                                                 "(307) 555-0188",
                                                 "N",
                                                 "VISA",
                                                 "4111 1111 1111 1234",
                                                 "12/28",
                                                 "WY-123456",
                                                 "TENT",
                                                 "199.99",
                                                 ""};

// The 22 receipt lines of the card sale stored as sale `number`.
std::string CardSaleReceipt(int number) {
  // The receipt prints all seven item lines whatever the sale holds, so the six unused ones appear
  // with a blank text and a price of 0.00.
  std::string empty_items;
  for (int line = 2; line <= 7; ++line) {
    empty_items +=
        "ITEM #" + std::to_string(line) + " - " + std::string(48, ' ') + " $        0.00\r\n";
  }
  // The name is cut to 20 characters. Of the card number only the last four digits are printed,
  // with its spaces kept, while the expiry date and the licence number become X throughout, one X
  // for each character typed. The tax of 199.99 at 0.08 is 15.9992, printed as 16.00, and the
  // total of 215.9892 is printed as 215.99.
  return "\r\n\r\n"
         "    " +
         Padded("CORNER SHOP", 74) +
         "\r\n"
         "SALE # " +
         std::to_string(number) +
         " \r\n"
         "NAME - ALEXANDRA KOWALSKI-B, ADDRESS - " +
         Padded("22 OAK AVENUE", 24) +
         "\r\n"
         "CITY - RIVERTON       , STATE - WY          , ZIP - 82501\r\n"
         "DATE - 12-23-2026, CASH? - NO ,  CR CARD? - YES, PH - (307) 555-0188    \r\n"
         "CARD TYPE - VISA           ,  CARD NUMBER -  XXXX XXXX XXXX 1234    \r\n"
         "EXP. DATE - XXXXX    , DRIVERS LIC # - " +
         Padded("XXXXXXXXX", 36) +
         "\r\n"
         "ITEM #1 - " +
         Padded("TENT", 48) + " $      199.99\r\n" + empty_items +
         "\r\n"
         "SUB TOTAL $      199.99\r\n"
         "SALES TAX $       16.00\r\n"
         "THE TOTAL $      215.99\r\n"
         "\r\n" +
         std::string(71, 'x') + "\r\n";
}

TEST_F(EntryTest, PrintAndSavePrintsTheReceiptOfTheStoredRecord) {
  Script script = ToEntry();
  Answers(script, kCardSale).Type("P");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // The whole output is compared, so a second copy of the receipt or a stray line would fail as
  // surely as a wrong amount.
  EXPECT_EQ(device().printed(), CardSaleReceipt(1));
  // The record keeps what the clerk typed, cut to its fields.
  const SalesRecord stored = DecodeSale(StoredRecord(1));
  // The X characters belong to the printout alone: the record holds the number as typed, filled up
  // with blanks to the 23 characters of its field.
  EXPECT_EQ(stored.CardNumber, Padded("4111 1111 1111 1234", 23));
  EXPECT_EQ(stored.CardExpiry, Padded("12/28", 9));
  EXPECT_EQ(stored.DriversLicence, Padded("WY-123456", 36));
  EXPECT_EQ(stored.CashFlag, "NO ");
  EXPECT_TRUE(ShowsImage("SALES.ENT") || Text(6, 16, 3) == " 2 ") << "the next sale follows";
  EXPECT_EQ(Text(6, 16, 3), " 2 ");
}

TEST_F(EntryTest, PrinterFaultIsToldOnRowOneAndTheFailedLineSentAgain) {
  TextScreen at_message;
  TextScreen after_key;
  Script script = ToEntry();
  // The printer is set to fail only after the form is filled in, just before P. Nine lines are
  // accepted first, so the failing one is the tenth, the line of ITEM #1. The keys x and y each
  // answer one showing of the message.
  Answers(script, kCardSale)
      .Then([&] { device().FailPrinter(2, 9); })
      .Type("P")
      .Then([&] { at_message = device().screen(); })
      .Type("x")
      .Then([&] { after_key = device().screen(); })
      .Type("y");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // Lines 1 to 9 went through, line 10 failed twice; each line printed once.
  EXPECT_EQ(device().printed(), CardSaleReceipt(1));
  EXPECT_EQ(device().printer_faults(), 2);
  // The message fills the whole row, 80 columns, and the attribute is checked at both ends, so
  // nothing of the options line may remain beside it.
  EXPECT_EQ(at_message.TextAt(1, 1, 80),
            "      Printer is NOT ON, or OUT OF PAPER. Check & press any key to continue!    ");
  EXPECT_EQ(at_message.AttributeAt(1, 1), Attribute(31, 4));
  EXPECT_EQ(at_message.AttributeAt(1, 80), Attribute(31, 4));
  // The first key shows the message again: the line failed once more.
  EXPECT_EQ(after_key.TextAt(1, 7, 10), "Printer is");
  // Options line, then two beeps for each failure.
  EXPECT_EQ(device().bells().size(), 5u);
  // The name is read back from the sales file, cut to its 20 characters.
  EXPECT_EQ(DecodeSale(StoredRecord(1)).CustomerName, "ALEXANDRA KOWALSKI-B")
      << "the sale was stored before the printing";
}

TEST_F(EntryTest, CashSaleAfterACardSaleIsStoredWithBlankCardDetails) {
  // A cash sale is not asked for card details. If the form kept the first sale's answers, the
  // second record would carry the card number of another customer, so both sales are entered in
  // one run.
  Script script = ToEntry();
  Answers(script, kCardSale).Type("S");
  Answers(script, kCashSale).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const SalesRecord second = DecodeSale(StoredRecord(2));
  EXPECT_EQ(second.CardType, std::string(15, ' '));
  EXPECT_EQ(second.CardNumber, std::string(23, ' '));
  EXPECT_EQ(second.CardExpiry, std::string(9, ' '));
  EXPECT_EQ(second.DriversLicence, std::string(36, ' '));
  // The first 12 bytes of DAYTOTAL.REC are the dollar total and the next five the count, which is
  // the part compared here.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")).substr(12, 5), Count(2));
}

// The match is by exact spelling: "yes" and "no" are taken, but "Yes" and "nO" are refused, and so
// is X, which blanks a field elsewhere. Accepted answers are mostly normalised to YES or NO; "no"
// is the exception and is stored in the small letters typed, while "n" becomes NO.
TEST_F(EntryTest, CashAnswersGiveTheirFlagsAndOthersAreAskedAgain) {
  static const struct {
    const char* typed;
    const char* cash;  // as stored
    const char* card;
  } kCases[] = {
      {"Y", "YES", "NO "},   {"y", "YES", "NO "},  {"YES", "YES", "NO "}, {"yes", "YES", "NO "},
      {"", "YES", "NO "},    {"N", "NO ", "YES"},  {"n", "NO ", "YES"},   {"NO", "NO ", "YES"},
      {"NO ", "NO ", "YES"}, {"no", "no ", "YES"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    // Without the sales file the next sale is stored as record 1 again, so each case can read the
    // same record. The day's count left by earlier cases does not matter, since the place comes
    // from the sales file.
    std::filesystem::remove(File("SALES.REC"));
    Script script = ToEntry();
    // Refused first: each beeps and asks again, "?" written anew.
    Answers(script, {"A", "B", "C", "D", "E", "F", "X", "x", "Yes", "nO", c.typed});
    // A sale by card asks four more questions before the items: type, number, expiry and licence.
    // The string_view makes this a comparison of texts; two plain char pointers would compare
    // addresses.
    if (std::string_view(c.card) == "YES") Answers(script, {"", "", "", ""});
    Answers(script, {"", "1", ""}).Type("S");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    const SalesRecord stored = DecodeSale(StoredRecord(1));
    EXPECT_EQ(stored.CashFlag, c.cash);
    EXPECT_EQ(stored.CardFlag, c.card);
    EXPECT_EQ(device().bells().size(), 5u) << "four refusals and the options line";
  }
}

TEST_F(EntryTest, ShownCashAnswerReplacesTheTypedOne) {
  TextScreen after_cash;
  Script script = ToEntry();
  Answers(script, {"A", "B", "C", "D", "E", "F", "YES"}).Then([&] {
    after_cash = device().screen();
  });
  Run(std::move(script));
  // The shown flag begins with a blank in column 51 and has YES in columns 52 to 54. That blank
  // has the same attribute as the erased part of the name field, so nothing of the typed answer is
  // left in front of the flag.
  EXPECT_EQ(after_cash.TextAt(13, 51, 4), " YES");
  EXPECT_EQ(after_cash.AttributeAt(13, 51), Attribute(1, 1));
  EXPECT_EQ(after_cash.TextAt(13, 71, 4), " NO ");
  EXPECT_EQ(after_cash.AttributeAt(13, 72), Attribute(15, 1));
  // A cash sale goes on with the first item line.
  EXPECT_EQ(after_cash.TextAt(16, 13, 1), "?");
}

TEST_F(EntryTest, CrossAtCityBlanksStateAndZipUnaskedWithOneMoreChirp) {
  std::size_t tones_before_city = 0;
  std::size_t tones_at_phone = 0;
  TextScreen at_phone;
  Script script = ToEntry();
  // Tones are counted just before and just after the X, so the difference holds only what that one
  // answer caused. It is two chirps for three blanked fields: Zip adds none.
  Answers(script, {"A", "B"}).Then([&] { tones_before_city = device().tones().size(); });
  Answers(script, {"X"}).Then([&] {
    tones_at_phone = device().tones().size();
    at_phone = device().screen();
  });
  // F must land in Phone. If State or Zip were still asked, it would be taken there and the
  // answers after it would all be one or more fields off.
  Answers(script, {"F", "Y", "", "1", ""}).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(tones_at_phone - tones_before_city, 16u) << "City's chirp and the skipped State's";
  EXPECT_EQ(at_phone.TextAt(12, 10, 15), std::string(15, ' '));
  EXPECT_EQ(at_phone.TextAt(12, 32, 12), std::string(12, ' '));
  EXPECT_EQ(at_phone.TextAt(12, 49, 5), std::string(5, ' '));
  EXPECT_EQ(at_phone.TextAt(12, 61, 1), "?") << "Phone is asked next";
  const SalesRecord stored = DecodeSale(StoredRecord(1));
  // Skipped fields are stored as blanks over their full width, as an empty answer would be, and
  // not as leftovers from the form.
  EXPECT_EQ(stored.City, std::string(15, ' '));
  EXPECT_EQ(stored.State, std::string(12, ' '));
  EXPECT_EQ(stored.Zip, std::string(5, ' '));
  EXPECT_EQ(stored.Phone, Padded("F", 18));
}

TEST_F(EntryTest, CrossAtStateBlanksZipAndTheNextSaleAsksBoth) {
  // In the first sale the X at State skips Zip only, so F is again the phone. The second sale
  // follows in the same run and answers all six customer fields, which fails if the skipping is
  // carried over from one sale to the next.
  Script script = ToEntry();
  Answers(script, {"A", "B", "C", "X", "F", "Y", "", "1", ""}).Type("S");
  Answers(script, {"A", "B", "C", "D", "E", "F", "Y", "", "2", ""}).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const SalesRecord first = DecodeSale(StoredRecord(1));
  EXPECT_EQ(first.City, Padded("C", 15));
  EXPECT_EQ(first.State, std::string(12, ' '));
  EXPECT_EQ(first.Zip, std::string(5, ' '));
  const SalesRecord second = DecodeSale(StoredRecord(2));
  EXPECT_EQ(second.State, Padded("D", 12));
  EXPECT_EQ(second.Zip, "E    ");
}

// Capital Q and M leave the form at the name and at a description, while the small q at the name
// is kept as text. At CASH? and at the card type the small letter leaves as well. A change to one
// field's rule should therefore not be applied to the others unchecked.
TEST_F(EntryTest, LettersThatLeaveTheFormDependOnTheField) {
  static const struct {
    const char* name;
    std::vector<std::string_view> answers;
    std::optional<int> status;  // nothing: still running
    const char* image;          // shown at the end, when still running
  } kCases[] = {
      {"Q at the name quits", {"Q"}, kExitQuit, nullptr},
      {"M at the name goes to the main menu", {"M"}, std::nullopt, "SALES.001"},
      {"q at the name is a name", {"q"}, std::nullopt, nullptr},
      {"q at CASH? quits", {"A", "B", "C", "D", "E", "F", "q"}, kExitQuit, nullptr},
      {"m at CASH? goes to the main menu",
       {"A", "B", "C", "D", "E", "F", "m"},
       std::nullopt,
       "SALES.001"},
      {"q at the card type quits", {"A", "B", "C", "D", "E", "F", "N", "q"}, kExitQuit, nullptr},
      {"M at a description goes to the main menu",
       {"A", "B", "C", "D", "E", "F", "Y", "M"},
       std::nullopt,
       "SALES.001"},
      {"Q at the second description quits",
       {"A", "B", "C", "D", "E", "F", "Y", "W", "1", "Q"},
       kExitQuit,
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Script script = ToEntry();
    Answers(script, c.answers);
    EXPECT_EQ(Run(std::move(script)), c.status);
    // No image is named for the runs that quit, nor for the one where q is a name: there the form
    // is still on the screen, waiting for the address.
    if (c.image != nullptr) {
      EXPECT_TRUE(ShowsImage(c.image));
    }
    // The check also covers leaving after a complete item: the last case has typed a description
    // and a price before its Q.
    EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 0u) << "nothing is stored";
  }
}

TEST_F(EntryTest, LowerCaseXIsANameButBlanksTheCardType) {
  Script script = ToEntry();
  // An x at the card type blanks that field alone. The next answer, 1234, still goes to the card
  // number, unlike an X at City or State, which also skips fields that follow.
  Answers(script, {"x", "B", "C", "D", "E", "F", "N", "x", "1234", "", "", "", "1", ""}).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const SalesRecord stored = DecodeSale(StoredRecord(1));
  EXPECT_EQ(stored.CustomerName, Padded("x", 20));
  EXPECT_EQ(stored.CardType, std::string(15, ' '));
  EXPECT_EQ(stored.CardNumber, Padded("1234", 23));
}

// The form up to the first item line of a cash sale.
const std::vector<std::string_view> kCustomer = {"A", "B", "C", "D", "E", "F", "Y"};

TEST_F(EntryTest, ItemListOfAFirstPassEndsAtTheFirstEmptyLine) {
  static const struct {
    const char* name;
    std::vector<std::string_view> items;
    std::vector<std::string> texts;  // stored
    std::vector<double> prices;
    int end_row;  // where "_" stands; 0 for none
  } kCases[] = {
      {"Enter at line 2", {"ONE", "5", ""}, {"ONE"}, {5}, 17},
      {"X at line 2", {"ONE", "5", "X"}, {"ONE"}, {5}, 17},
      {"48 blanks at line 2",
       {"ONE", "5", std::string_view("                                                ")},
       {"ONE"},
       {5},
       17},
      {"X at line 1 blanks it, line 2 is asked", {"X", "TWO", "3", ""}, {"", "TWO"}, {0, 3}, 18},
      {"Enter at line 1 is asked a price", {"", "4", ""}, {""}, {4}, 17},
      {"all seven lines",
       {"1", "1", "2", "2", "3", "3", "4", "4", "5", "5", "6", "6", "7", "-7"},
       {"1", "2", "3", "4", "5", "6", "7"},
       {1, 2, 3, 4, 5, 6, -7},
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File("SALES.REC"));
    TextScreen at_options;
    Script script = ToEntry();
    Answers(script, kCustomer);
    Answers(script, c.items).Then([&] { at_options = device().screen(); }).Type("S");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    const SalesRecord stored = DecodeSale(StoredRecord(1));
    double sum = 0;
    for (int line = 0; line < kItemLines; ++line) {
      // The tables name only the lines that were entered. Lines beyond their end are expected to
      // hold a blank text and a price of zero.
      const std::string text = line < static_cast<int>(c.texts.size()) ? c.texts[line] : "";
      const double price = line < static_cast<int>(c.prices.size()) ? c.prices[line] : 0;
      EXPECT_EQ(stored.ItemText[line], Padded(text, 48)) << "line " << line + 1;
      EXPECT_EQ(stored.ItemPrice[line], price) << "line " << line + 1;
      sum += price;
    }
    // The sums are of small whole numbers, which doubles add exactly, so an exact comparison is
    // right. The seven-line case gives 1+2+3+4+5+6-7 = 14, which also shows that a negative price
    // is accepted.
    EXPECT_EQ(stored.SubTotal, sum);
    if (c.end_row != 0) {
      EXPECT_EQ(at_options.TextAt(c.end_row, 13, 1), "_");
      EXPECT_EQ(at_options.AttributeAt(c.end_row, 13), Attribute(15, 1));
      EXPECT_EQ(at_options.TextAt(c.end_row, 63, 13), std::string(13, ' '))
          << "no price on the line that ends the list";
    }
  }
}

TEST_F(EntryTest, SubtotalIsSummedInExtendedPrecisionAndRoundedOnce) {
  Script script = ToEntry();
  Answers(script, kCustomer);
  // In doubles 1E16 + 1 is 1E16 again, and the sum would be 0.
  Answers(script, {"A", "1E16", "B", "1", "C", "-1E16", ""}).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const SalesRecord stored = DecodeSale(StoredRecord(1));
  // A double holds whole numbers exactly only up to about 9E15, while an 80-bit extended value
  // does so up to about 1.8E19. There 1E16 + 1 keeps its 1, and taking 1E16 away leaves exactly 1.
  // Summing in doubles, or rounding after each line, would break this.
  EXPECT_EQ(stored.SubTotal, 1);
  EXPECT_EQ(stored.SalesTax, 0.08);
}

TEST_F(EntryTest, CrossAtLineOneShowsAZeroPriceWithoutAskingIt) {
  TextScreen at_line_two;
  Script script = ToEntry();
  Answers(script, kCustomer);
  Answers(script, {"X"}).Then([&] { at_line_two = device().screen(); });
  Run(std::move(script));
  EXPECT_EQ(at_line_two.TextAt(16, 13, 48), std::string(48, ' '));
  EXPECT_EQ(at_line_two.TextAt(16, 62, 14), " $        0.00");
  EXPECT_EQ(at_line_two.TextAt(17, 13, 1), "?");
}

TEST_F(EntryTest, PriceIsTypedInLightRedAfterItsPrompt) {
  TextScreen while_typing;
  Script script = ToEntry();
  Answers(script, kCustomer);
  // The price is typed without Enter, so the screen is taken in the middle of the entry, before
  // the amount is formatted into its place.
  Answers(script, {"ONE"}).Type("12.5").Then([&] { while_typing = device().screen(); });
  Run(std::move(script));
  // The prompt takes columns 64 and 65 and the reply columns 66 to 69, so the second attribute
  // check looks at the last character typed.
  EXPECT_EQ(while_typing.TextAt(16, 64, 6), "? 12.5");
  EXPECT_EQ(while_typing.AttributeAt(16, 64), Attribute(12, 1));
  EXPECT_EQ(while_typing.AttributeAt(16, 69), Attribute(12, 1));
}

// A refused price and its "Redo from start" on the rows below, refused again,
// after "Overflow", and on the lowest item lines, where the window scrolls.
const struct RefusedPrice {
  // Holds one way of having a price refused at a given line. The same table serves the test of a
  // new sale and that of an alteration, so its rows must be true for both.
  const char* name;
  int line;
  std::vector<std::string_view> refused;
  int redo_row;  // where the last "Redo from start" stands while the price is asked again
} kRefusedPrices[] = {
    {"line 1: over the rows of lines 3 and 4", 1, {"ABC"}, 18},
    {"line 5: over line 7's row and the totals", 5, {"1,2"}, 22},
    {"line 6: the window scrolls at the Enter", 6, {"12X"}, 23},
    {"line 7: the window scrolls", 7, {"1.2.3"}, 23},
    {"line 7, refused twice", 7, {"A", "&HZ"}, 23},
    {"line 7, too large: Overflow first", 7, {"1E400"}, 23},
};

TEST_F(EntryTest, RefusedPriceLeavesTheFormAsTheSaleTypedWithoutIt) {
  // Every line has its own text and price, so a row that was restored from the wrong line, or
  // shifted by the scrolling, shows up as a difference.
  const std::vector<std::string_view> items = {"ONE", "1.25", "TWO",   "2.5",  "THREE",
                                               "3",   "FOUR", "4",     "FIVE", "5",
                                               "SIX", "6",    "SEVEN", "7"};
  Script to_items = ToEntry();
  Answers(to_items, kCustomer);
  for (const RefusedPrice& c : kRefusedPrices) {
    SCOPED_TRACE(c.name);
    // The reference run types the same sale with no refusal, and is given the same line number so
    // that its after_price screen is taken at the same step as in the run it is compared with.
    const PriceScreens typed = TypeItems(to_items, items, c.line, {});
    const PriceScreens refused = TypeItems(to_items, items, c.line, c.refused);
    // The refusal itself as ever: its message and the new prompt below the line.
    EXPECT_EQ(refused.while_refused.TextAt(c.redo_row, 1, 15), "Redo from start");
    EXPECT_EQ(refused.while_refused.TextAt(c.redo_row + 1, 1, 2), "? ");
    // Once the price is taken, the form as it stood, and on with the next line.
    EXPECT_EQ(FirstDifferentCell(refused.after_price, typed.after_price), "");
    EXPECT_EQ(FirstDifferentCell(refused.at_options, typed.at_options), "");
    EXPECT_EQ(refused.at_options.TextAt(1, 4, 9), " OPTIONS:");
    // Equal screens could both be damaged, so fixed texts at the top are checked as well: the
    // scrolling must not have carried the options line or the shop's name away.
    EXPECT_EQ(refused.at_options.TextAt(2, 4, 11), "CORNER SHOP");
  }
  // A reply so long that it wraps onto the totals row is tidied the same way.
  std::vector<std::string_view> long_reply = items;
  // The reply starts in column 66, which leaves 15 columns on row 22; the rest runs on to row 23,
  // where the totals stand. Its value is still 7, so the finished form has to match that of the
  // plain reply in every cell.
  long_reply.back() = "0000000000000000007";
  EXPECT_EQ(FirstDifferentCell(TypeItems(to_items, long_reply, 7, {}).at_options,
                               TypeItems(to_items, items, 7, {}).at_options),
            "");
}

TEST_F(EntryTest, RefusedPriceInAnAlterationLeavesTheFormAsEnterEverywhere) {
  // All seven lines are filled with texts and prices of their own, so the alteration has something
  // on each row that a refused price could overwrite. The subtotal is 1 + 2 + ... + 7 = 28.
  SalesRecord seven_lines = StoredCashSale();
  for (int line = 0; line < kItemLines; ++line) {
    seven_lines.ItemText[line] = "ITEM " + std::to_string(line + 1);
    seven_lines.ItemPrice[line] = line + 1;
  }
  seven_lines.SubTotal = 28;
  seven_lines.SalesTax = 0.08 * 28;
  seven_lines.GrandTotal = 28 + 0.08 * 28;
  StoreSalesWithDayTotals({seven_lines});
  // Sale 1's alteration, then Enter at the six customer fields and CASH?.
  Script to_items = ToAlteration(1);
  for (int i = 0; i < 7; ++i) to_items.Type(kEnter);
  // In an alteration an empty answer keeps the stored text or price and does not end the list. All
  // 14 questions are therefore asked and the sale comes out unchanged.
  const std::vector<std::string_view> enter_everywhere(2 * kItemLines, "");
  for (const RefusedPrice& c : kRefusedPrices) {
    if (c.line < 6) continue;  // the lines whose refusal scrolls are enough here
    SCOPED_TRACE(c.name);
    const PriceScreens typed = TypeItems(to_items, enter_everywhere, c.line, {});
    const PriceScreens refused = TypeItems(to_items, enter_everywhere, c.line, c.refused);
    EXPECT_EQ(refused.while_refused.TextAt(c.redo_row, 1, 15), "Redo from start");
    EXPECT_EQ(FirstDifferentCell(refused.after_price, typed.after_price), "");
    EXPECT_EQ(FirstDifferentCell(refused.at_options, typed.at_options), "");
    EXPECT_EQ(refused.at_options.TextAt(1, 4, 9), " OPTIONS:");
    // The banner on row 4 must still be that of an alteration once the form has been put back, not
    // the one for entering a new sale.
    EXPECT_EQ(refused.at_options.TextAt(4, 28, 22), "  ALTERATION SCREEN   ");
  }
}

TEST_F(EntryTest, ExemptSaleIsStoredWithoutTaxAndCountsInTheExemptTotal) {
  // Starting the exempt total at 20 shows that the sale is added to it: 20 + 14.75 = 34.75. Were
  // the total merely replaced, an empty file would not reveal it.
  WriteBytes(File("EXEMPT1.REC"), Real(20));
  TextScreen after_exempt;
  std::size_t bells_before_exempt = 0;
  Script script = ToEntry();
  Answers(script, kCashSale).Then([&] { bells_before_exempt = device().bells().size(); });
  script.Type("E").Then([&] { after_exempt = device().screen(); }).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(after_exempt.TextAt(23, 39, 12), "   No Tax   ");
  EXPECT_EQ(after_exempt.AttributeAt(23, 39), Attribute(28, 1));
  EXPECT_EQ(after_exempt.TextAt(23, 64, 12), "       14.75") << "the total is the subtotal";
  EXPECT_EQ(after_exempt.TextAt(1, 4, 9), " OPTIONS:");
  const SalesRecord stored = DecodeSale(StoredRecord(1));
  EXPECT_EQ(stored.SalesTax, 0);
  // Taken off the total, not copied from the subtotal.
  EXPECT_EQ(stored.GrandTotal, (14.75 + 0.08 * 14.75) - 0.08 * 14.75);
  EXPECT_EQ(ReadBytes(File("EXEMPT1.REC")), Real(20 + 14.75));
  // An exempt sale still counts as a sale and its total still enters the day's dollars; only the
  // tax added is zero.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")), Real(stored.GrandTotal) + Count(1) + Real(0));
  // The next screen shows the new exempt total.
  EXPECT_EQ(Text(10, 23, 13), "$       34.75");
  EXPECT_EQ(bells_before_exempt, 1u);
  EXPECT_EQ(device().bells().size(), 1u) << "no bell comes with the line after E";
}

TEST_F(EntryTest, RedoAfterExemptTaxesTheSaleAgain) {
  Script script = ToEntry();
  Answers(script, kCashSale).Type("E").Type("R");
  // Enter everywhere: every answer and price is kept, all seven lines asked.
  for (int i = 0; i < 7 + 2 * kItemLines; ++i) script.Type(kEnter);
  script.Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(ReadBytes(File("SALES.REC")), EncodeSale(StoredCashSale()));
  // E by itself writes nothing: the exempt total is touched only when a sale is saved without tax,
  // and this one is saved with its tax back on.
  EXPECT_EQ(std::filesystem::file_size(File("EXEMPT1.REC")), 0u);
}

TEST_F(EntryTest, RateOfZeroMakesEverySaleExempt) {
  StoreTaxRate(0);
  Script script = ToEntry();
  Answers(script, kCashSale).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(DecodeSale(StoredRecord(1)).SalesTax, 0);
  // E is not typed here. A rate of zero alone is enough for the subtotal to be added to the exempt
  // total.
  EXPECT_EQ(ReadBytes(File("EXEMPT1.REC")), Real(14.75));
}

TEST_F(EntryTest, RedoPassKeepsAnswersOnEnterAndZeroPricesAndBlanksOnX) {
  TextScreen at_redo;
  Script script = ToEntry();
  Answers(script, kCashSale).Type("R").Then([&] { at_redo = device().screen(); });
  // Name kept, address replaced, the rest kept; line 1's price kept by 0;
  // line 2 crossed out (its price is not asked); lines 3 to 7 stay empty.
  Answers(script, {"", "9 ELM ST", "", "", "", "", "", "", "0", "X"});
  for (int line = 3; line <= kItemLines; ++line) Answers(script, {"", ""});
  script.Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);

  // Choosing R must clear the options line and put the instructions on rows 7 to 10, while the
  // answers below stay on the form to be kept or changed.
  EXPECT_EQ(at_redo.TextAt(1, 1, 78), std::string(78, ' ')) << "the options line is removed";
  EXPECT_EQ(at_redo.AttributeAt(1, 1), Attribute(1, 1));
  EXPECT_EQ(at_redo.TextAt(7, 5, 75),
            "                        ***  INSTRUCTIONS  ***                             ");
  EXPECT_EQ(at_redo.AttributeAt(7, 30), Attribute(14, 1));
  EXPECT_EQ(at_redo.TextAt(8, 5, 76),
            "    Press ENTER to retain lines displayed data, & move to next              ");
  EXPECT_EQ(at_redo.TextAt(9, 5, 76),
            "    Press X & ENTER to delete lines data, leave it blank, & move to next.   ");
  EXPECT_EQ(at_redo.TextAt(10, 5, 76),
            "    Type NEW data & press ENTER, to change lines data & move to next.       ");
  EXPECT_EQ(at_redo.TextAt(11, 19, 9), "?ANE DOE ") << "the old answer stays until typed over";

  SalesRecord expected = StoredCashSale();
  expected.Address = "9 ELM ST";
  expected.ItemText[1] = "";
  expected.ItemPrice[1] = 0;
  expected.SubTotal = 12.5;
  expected.SalesTax = 0.08 * 12.5;
  expected.GrandTotal = 12.5 + 0.08 * 12.5;
  EXPECT_EQ(ReadBytes(File("SALES.REC")), EncodeSale(expected));
}

TEST_F(EntryTest, WrongOptionKeyShowsTheNoticeThenTheBannerAgain) {
  TextScreen during_notice;
  TextScreen after_notice;
  Script script = ToEntry();
  // The small s is refused although S saves. The wait lets the first notice run out before the
  // second screen is taken; no wait follows Z, so S arrives while the second notice is still up.
  Answers(script, kCashSale)
      .Type("s")
      .Then([&] { during_notice = device().screen(); })
      .Wait(PauseLength(3) + ChirpHold())
      .Then([&] { after_notice = device().screen(); })
      .Type("Z")
      .Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(during_notice.TextAt(4, 28, 22), " BAD ENTRY, TRY AGAIN ");
  EXPECT_EQ(during_notice.AttributeAt(4, 28), Attribute(31, 4));
  EXPECT_EQ(after_notice.TextAt(4, 28, 22), "     ENTER SCREEN     ");
  EXPECT_EQ(after_notice.AttributeAt(4, 28), Attribute(15, 6));
  EXPECT_EQ(after_notice.TextAt(1, 4, 9), " OPTIONS:") << "the line is not written again";
  // "Z" typed during its own notice ends it and "S" is then taken at once.
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 647u);
  EXPECT_EQ(device().bells().size(), 3u) << "the options line and two notices";
}

TEST_F(EntryTest, QuitOrMainMenuOnTheOptionsLineStoresNothing) {
  // Two runs over the same folder, one for each key. The file checks at the end cover both, so a
  // sale stored by either would be found.
  Script quit = ToEntry();
  Answers(quit, kCashSale).Type("Q");
  EXPECT_EQ(Run(std::move(quit)), kExitQuit);
  Script menu = ToEntry();
  Answers(menu, kCashSale).Type("M");
  EXPECT_EQ(Run(std::move(menu)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 0u);
  EXPECT_EQ(std::filesystem::file_size(File("LASTDOLL.REC")), 0u);
  // DAYTOTAL.REC may be missing or empty. The existence test comes first because file_size throws
  // for a missing file.
  EXPECT_FALSE(std::filesystem::exists(File("DAYTOTAL.REC")) &&
               std::filesystem::file_size(File("DAYTOTAL.REC")) != 0);
}

// Sales stored as bytes: `count` copies of the cash sale.
std::string StoredSales(int count) {
  std::string sales;
  for (int i = 0; i < count; ++i) sales += EncodeSale(StoredCashSale());
  return sales;
}

TEST_F(EntryTest, NewSaleTakesTheFirstFreeNumberWhateverTheCountSays) {
  // The files disagree on purpose: seven sales are stored but the count says 5. The form announces
  // 5 + 1 = 6, yet the sale goes to the first free place, number 8, so none of the stored sales is
  // overwritten.
  WriteBytes(File("SALES.REC"), StoredSales(7));
  WriteBytes(File("DAYTOTAL.REC"), Real(100) + Count(5) + Real(8));
  std::string announced;
  Script script = ToEntry();
  // The announced number has to be read before the sale is entered, since the screen shows the
  // next sale's number once this one is saved.
  script.Then([&] { announced = device().screen().TextAt(6, 16, 3); });
  Answers(script, kCardSale).Type("P");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(announced, " 6 ");
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 8u * 647);
  EXPECT_EQ(ReadBytes(File("LASTDOLL.REC")).substr(12), Count(6)) << "the number announced";
  // The count is set to the number the sale was stored under, not raised by one from 5. That
  // brings the two files back into step, so the next sale is announced as 9.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")).substr(12, 5), Count(8));
  EXPECT_EQ(device().printed(), CardSaleReceipt(8));
  EXPECT_EQ(Text(6, 16, 3), " 9 ") << "the next sale";
}

TEST_F(EntryTest, FullSalesFileStoresNothingAndTellsTheClerk) {
  // 9999 records fill the file, so the sale has no number left. The count in DAYTOTAL.REC agrees
  // with the file here; only the limit is under test.
  WriteBytes(File("SALES.REC"), StoredSales(9999));
  WriteBytes(File("DAYTOTAL.REC"), Real(100) + Count(9999) + Real(8));
  const std::string totals = ReadBytes(File("DAYTOTAL.REC"));
  TextScreen during_notice;
  Script script = ToEntry();
  Answers(script, kCashSale)
      .Type("S")
      .Then([&] { during_notice = device().screen(); })
      .Wait(PauseLength(3) + ChirpHold())
      .Type("M");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(during_notice.TextAt(4, 28, 22), " FULL: SALE NOT SAVED ");
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 9999u * 647);
  // The refusal has to come before any file is written. Totals that were raised for a sale that
  // was not stored would no longer match the sales file.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")), totals);
  EXPECT_EQ(std::filesystem::file_size(File("LASTDOLL.REC")), 0u);
  EXPECT_EQ(std::filesystem::file_size(File("EXEMPT1.REC")), 0u);
  EXPECT_TRUE(ShowsImage("SALES.001")) << "M still leaves from the options line";
}

TEST_F(EntryTest, SaleWhoseTotalsAreNotFiniteIsNeverSavedUntilRedone) {
  const char* files[] = {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC"};
  const auto contents = [&] {
    std::vector<std::string> bytes;
    for (const char* file : files) {
      // A missing file is noted as "(none)", so a refusal that created one of the four files, even
      // an empty one, would show as a difference.
      bytes.push_back(std::filesystem::exists(File(file)) ? ReadBytes(File(file)) : "(none)");
    }
    return bytes;
  };
  std::vector<std::string> before;
  std::vector<std::string> after_refusals;
  std::vector<TextScreen> notices;
  Script script = ToEntry();
  Answers(script, kCustomer);
  // Their sum is too large for a double: an infinite subtotal, tax and total.
  Answers(script, {"BIG", "1E308", "BIGGER", "1E308", ""}).Then([&] { before = contents(); });
  // S and P are refused; "E" makes the total inf - inf, which is refused too.
  for (std::string_view keys : {"S", "P", "ES"}) {
    script.Type(keys)
        .Then([&] { notices.push_back(device().screen()); })
        .Wait(PauseLength(3) + ChirpHold());
  }
  script.Then([&] { after_refusals = contents(); });
  // R: Enter keeps the customer and line 1's text, a new price, line 2 crossed out.
  script.Type("R");
  Answers(script, {"", "", "", "", "", "", "", "", "5", "X"});
  for (int line = 3; line <= kItemLines; ++line) Answers(script, {"", ""});
  script.Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);

  // The count is asserted before the loop, because with no notices at all the loop would check
  // nothing and pass.
  ASSERT_EQ(notices.size(), 3u);
  for (const TextScreen& notice : notices) {
    EXPECT_EQ(notice.TextAt(4, 28, 22), " TOO LARGE: REDO SALE ");
    EXPECT_EQ(notice.AttributeAt(4, 28), Attribute(31, 4));
    EXPECT_EQ(notice.AttributeAt(4, 49), Attribute(31, 4));
  }
  EXPECT_EQ(after_refusals, before) << "no file is touched";
  EXPECT_EQ(device().printed(), "") << "P prints nothing";

  const SalesRecord stored = DecodeSale(ReadBytes(File("SALES.REC")));
  EXPECT_EQ(ReadBytes(File("SALES.REC")).size(), 647u);
  EXPECT_EQ(stored.ItemText[0], Padded("BIG", 48));
  EXPECT_EQ(stored.ItemPrice[0], 5);
  EXPECT_EQ(stored.ItemPrice[1], 0);
  EXPECT_EQ(stored.SubTotal, 5);
  // Only the redone sale may be in the totals: 5 plus 0.40 tax, and a count of 1 in spite of the
  // three refused attempts.
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")),
            Real(stored.GrandTotal) + Count(1) + Real(stored.SalesTax));
  EXPECT_EQ(Text(6, 16, 3), " 2 ") << "the next sale follows";
}

TEST_F(EntryTest, AmountsWiderThanTheRestOfTheirRowShowTheirSizeWithinIt) {
  TextScreen at_options;
  Script script = ToEntry();
  Answers(script, kCustomer);
  Answers(script, {"HUGE", "1E200", ""}).Then([&] { at_options = device().screen(); }).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // One decimal fewer than the picture's exponent form, to end at column 80.
  static const ShownText kAtOptions[] = {
      {16, 63, "$% 10000000.0D+193"},  // the price
      {23, 64, "% 10800000.0D+193"},   // the total
  };
  // The price fills columns 63 to 80 and the total columns 64 to 80, right up to the edge. The
  // digits and exponent together give the value: 10000000.0 times 1E193 is 1E200.
  EXPECT_EQ(FirstMismatch(at_options, kAtOptions), "");
  // A text that ran past column 80 would go on at column 1 of the next row, so the first cells
  // there are compared with the untouched form.
  EXPECT_EQ(at_options.TextAt(17, 1, 4), ImageText("SALES.ENT", 17, 1, 4))
      << "nothing wraps from the price";
  EXPECT_EQ(at_options.TextAt(24, 1, 4), ImageText("SALES.ENT", 24, 1, 4))
      << "nothing wraps from the total";
  // The next sale's last-saved line, from column 66.
  EXPECT_EQ(Text(10, 66, 15), "$% 1080000D+194");
  EXPECT_EQ(Text(11, 1, 4), ImageText("SALES.ENT", 11, 1, 4))
      << "nothing wraps from the last-saved amount";

  // A price near the largest a double holds: its exponent whole.
  Script largest = ToEntry();
  Answers(largest, kCustomer);
  Answers(largest, {"LARGEST", "1.7E308", ""});
  EXPECT_EQ(Run(std::move(largest)), std::nullopt);
  EXPECT_EQ(Text(16, 63, 18), "$% 17000000.0D+301");

  // Last-saved amounts too wide for the 15 columns left from column 66.
  static const struct {
    // The number of digits depends on the length of the exponent: with two exponent digits eight
    // fit, as 1e8 is 10000000 times 10, and with three only seven. A minus sign takes the place of
    // the blank after the percent sign, so it costs no digit.
    double last_saved;
    const char* shown;
  } kLastSaved[] = {
      {1e7, "$%10,000,000.00"},  // as it always was: it fits
      {1e8, "$% 10000000D+01"},  {1e10, "$% 10000000D+03"},
      {-1e9, "$%-10000000D+02"}, {1.7976931348623157e308, "$% 1797693D+302"},
  };
  for (const auto& c : kLastSaved) {
    // The file is rewritten before each run, and the script ends at the entry form, so no sale
    // replaces the amount that is being shown.
    WriteBytes(File("LASTDOLL.REC"), Real(c.last_saved) + Count(4));
    EXPECT_EQ(Run(ToEntry()), std::nullopt);
    EXPECT_EQ(Text(10, 66, 15), c.shown) << c.last_saved;
    EXPECT_EQ(Text(11, 1, 4), ImageText("SALES.ENT", 11, 1, 4)) << c.last_saved;
  }
}

TEST_F(EntryTest, TornLastRecordIsWhereTheNextSaleIsStoredWhole) {
  // A write cut off after 100 bytes of sale 3: its SaleDate's first six
  // characters are there, the rest reads as zeros.
  const std::string torn = EncodeSale(StoredCashSale()).substr(0, 100);
  WriteBytes(File("SALES.REC"), StoredSales(2) + torn);
  // The totals are those of the two whole sales: 2 x 15.93 = 31.86 and 2 x 1.18 = 2.36. The torn
  // third sale was never counted.
  WriteBytes(File("DAYTOTAL.REC"), Real(31.86) + Count(2) + Real(2.36));
  Script script = ToEntry();
  Answers(script, kCashSale).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // The new sale must take the torn record's place and cover all of it. Appending behind the 100
  // bytes would put it off the record boundaries, and rounding the file up to three records would
  // leave the damaged one in the list.
  EXPECT_EQ(ReadBytes(File("SALES.REC")), StoredSales(3));
  EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")).substr(12, 5), Count(3));
  EXPECT_EQ(Text(6, 16, 3), " 4 ") << "the next sale";
}

}  // namespace
}  // namespace tillbok
