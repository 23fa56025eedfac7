// The retrieve menu, browsing the stored sales, printing them with the
// totals report, and altering a stored sale.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "records/sale_print.h"
#include "tests/child_process.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"
#include "tests/screen_text.h"
#include "tests/shop_scenario.h"

namespace tillbok {
namespace {

// The fixed date lets a sale built again later in a test equal the stored one byte for byte.
// `price` is before tax: 10 gives a grand total of 10.80, or 10.00 when exempt.
SalesRecord Sale(std::string_view name, double price, bool exempt = false) {
  return StoredSale(name, price, "12-23-2026", exempt);
}

// Adds five known sales and a reader for the customer name on the screen, the field by which these
// tests mostly tell which sale is showing.
class RetrievalTest : public ShopScenario {
 protected:
  // Sale n costs 10 times n. The prices add up to 150.00, which at 0.08 makes 12.00 tax and 162.00
  // in all; several expected totals below start from these sums.
  void StoreFive() {
    StoreSalesWithDayTotals({Sale("ADAMS", 10), Sale("BAKER", 20), Sale("CLARK", 30),
                             Sale("DAVIS", 40), Sale("EVANS", 50)});
  }

  std::string Shown() const { return Text(11, 19, 20); }
};

TEST_F(RetrievalTest, MenuShowsTheCompanyAndTheRunningTotals) {
  // ADAMS comes to 108.00 with 8.00 tax and BAKER, exempt, stays at 10.00, so the menu has to show
  // 118.00 and 8.00.
  StoreSalesWithDayTotals({Sale("ADAMS", 100), Sale("BAKER", 10, true)});
  EXPECT_EQ(Run(ToRetrieval()), std::nullopt);
  EXPECT_EQ(Text(2, 4, 74), Padded("CORNER SHOP", 74));
  EXPECT_EQ(AttributeAt(2, 4), Attribute(14, 1));
  EXPECT_EQ(Text(6, 5, 3), " 2 ");
  EXPECT_EQ(Text(6, 36, 13), "$      118.00");
  EXPECT_EQ(Text(6, 60, 11), "$      8.00");
  EXPECT_EQ(AttributeAt(6, 36), Attribute(3, 0));
  // Sale 1 is not shown on the menu.
  EXPECT_EQ(Text(11, 19, 20), std::string(20, ' '));
}

TEST_F(RetrievalTest, MenuWithNoSalesShowsZeros) {
  EXPECT_EQ(Run(ToRetrieval()), std::nullopt);
  EXPECT_EQ(Text(6, 5, 3), " 0 ");
  EXPECT_EQ(Text(6, 36, 13), "$        0.00");
  EXPECT_EQ(Text(6, 60, 11), "$      0.00");
}

TEST_F(RetrievalTest, MenuKeysChirpButQuitAndWrongKeysShowTheMessage) {
  // Q quits with no chirp: only the opening and main menu's two chirps.
  EXPECT_EQ(Run(Script().Type("12Q")), kExitQuit);
  EXPECT_EQ(device().tones().size(), 3 * 8u);
  EXPECT_EQ(Run(Script().Type("12M")), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  EXPECT_EQ(device().tones().size(), 4 * 8u);

  // A small "q" has to be refused like an arrow, a function key or a digit that is not on the
  // menu.
  for (const Key& key : {Key("q"), kRight, FunctionKey(1), Key("4")}) {
    TextScreen during;
    TextScreen after;
    // One snapshot is taken right after the key and one 10 ms past the end of the pause. The
    // script presses nothing in between, since a key would end the message early.
    EXPECT_EQ(Run(Script()
                      .Type("12")
                      .Press(key)
                      .Then([&] { during = device().screen(); })
                      .Wait(PauseLength(4) + std::chrono::milliseconds(10))
                      .Then([&] { after = device().screen(); })),
              std::nullopt);
    EXPECT_EQ(during.TextAt(1, 13, 56), " PRESS Q TO QUIT, M FOR MAIN MENU, 1 OR 2 TO RETRIEVE!  ");
    EXPECT_EQ(during.AttributeAt(1, 13), Attribute(15, 4));
    EXPECT_EQ(after.TextAt(1, 13, 56), ImageText("SALES.RET", 1, 13, 56))
        << "the message goes with the image shown again";
    EXPECT_EQ(device().bells().size(), 1u);
    EXPECT_EQ(device().tones().size(), 3 * 8u) << "a wrong key does not chirp";
  }
  // A key during the message is the menu's next key.
  EXPECT_EQ(Run(Script().Type("12xQ")), kExitQuit);
  // Left alone, the message stays for PauseLength(4), so a clock still below one second shows that
  // "Q" cut it short.
  EXPECT_LT(device().Now(), std::chrono::seconds(1));
}

TEST_F(RetrievalTest, BrowsingStartsAtSaleOneWhateverTheCountSays) {
  StoreFive();
  // Puts a count of 2 over the stored totals while the file holds five sales. Browsing that
  // started from the count would open at BAKER, and a count corrected from the file would show 5
  // on row 6.
  WriteBytes(File("DAYTOTAL.REC"), Real(0) + Count(2) + Real(0));
  EXPECT_EQ(Run(ToBrowsing()), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 1 ");
  EXPECT_EQ(Shown(), Padded("ADAMS", 20));
  EXPECT_EQ(AttributeAt(11, 19), Attribute(15, 1));
  static const ShownText kPlaces[] = {
      {11, 55, "1 MAIN ST               "},
      {12, 10, "SPRINGFIELD    "},
      {12, 32, "IL          "},
      {12, 49, "62701"},
      {12, 61, "555-0101          "},
      {13, 18, "12-23-2026"},
      {13, 51, "NO "},
      {13, 71, "YES"},
      {14, 22, "VISA           "},
      {14, 56, "4111 1111 1111 1234    "},
      {15, 15, "12/28    "},
      {15, 43, "D-1"},
      {16, 13, "ITEM "},
      {16, 63, "$       10.00"},
      {17, 63, "$        0.00"},
      {23, 14, "$       10.00"},
      {23, 38, "$      0.80"},
      {23, 63, "$       10.80"},
  };
  // FirstMismatch gives an empty string when all places agree. The money follows from one price:
  // 10.00 at 0.08 is 0.80 tax and 10.80 in all, while the second item line has no price and shows
  // 0.00.
  EXPECT_EQ(FirstMismatch(screen(), kPlaces), "");
  EXPECT_EQ(Text(6, 5, 3), " 2 ") << "the count as stored";
}

TEST_F(RetrievalTest, ArrowsStepAndTheEndsGiveTheirNotices) {
  StoreFive();
  TextScreen at_last_notice;
  TextScreen at_first_notice;
  Script script = ToBrowsing();
  // Four steps lead from sale 1 to sale 5, the last; the fifth finds no further sale and brings up
  // the notice.
  script.Press(kRight).Press(kRight).Press(kRight).Press(kRight);
  script.Press(kRight).Then([&] { at_last_notice = device().screen(); });
  // The extra second puts the final screen past the notice's own end, so the checks on it see what
  // is drawn afterwards.
  script.Wait(PauseLength(3) + std::chrono::seconds(1));
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(at_last_notice.TextAt(1, 10, 60),
            "  You are viewing the most recently entered sales record!   ");
  EXPECT_EQ(at_last_notice.TextAt(2, 10, 60),
            "  Press < key (,) to change the direction of your browsing! ");
  EXPECT_EQ(at_last_notice.AttributeAt(1, 10), Attribute(15, 4));
  // Then the last sale again, the notice taken off.
  EXPECT_EQ(Text(10, 12, 3), " 5 ");
  EXPECT_EQ(Shown(), Padded("EVANS", 20));
  EXPECT_EQ(Text(1, 10, 60), std::string(60, ' '));
  // The notice's second line lay over the shop name on row 2, so the name has to be drawn again
  // and not merely blanked.
  EXPECT_EQ(Text(2, 4, 74), Padded("CORNER SHOP", 74));
  EXPECT_EQ(device().bells().size(), 1u);

  Script back = ToBrowsing();
  // Right leads to sale 2 and the first Left back to sale 1, so only the second Left meets the
  // end.
  back.Press(kRight).Press(kLeft).Press(kLeft).Then([&] { at_first_notice = device().screen(); });
  back.Wait(PauseLength(3) + std::chrono::seconds(1));
  EXPECT_EQ(Run(std::move(back)), std::nullopt);
  EXPECT_EQ(at_first_notice.TextAt(1, 12, 58),
            "     You are viewing the first sales record entered!      ");
  EXPECT_EQ(at_first_notice.TextAt(2, 12, 60),
            " Press --> key (.) to change the direction of your browsing ");
  EXPECT_EQ(Shown(), Padded("ADAMS", 20));
  EXPECT_EQ(Text(1, 12, 61), std::string(61, ' '));
  EXPECT_EQ(device().bells().size(), 1u);
}

TEST_F(RetrievalTest, WithOneSaleTheRightArrowGivesTheNoticeInItsColoursAndStays) {
  // A single sale is first and last at once; Right must treat it as the last and not step to a
  // sale 2 that is not stored.
  StoreSalesWithDayTotals({Sale("ADAMS", 10)});
  TextScreen at_notice;
  Script script = ToBrowsing();
  script.Press(kRight).Then([&] { at_notice = device().screen(); });
  script.Wait(PauseLength(3) + std::chrono::seconds(1));
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(at_notice.TextAt(1, 10, 60),
            "  You are viewing the most recently entered sales record!   ");
  EXPECT_EQ(Colours(at_notice, 1, 10, 60), Colours(60, 15, 4));
  EXPECT_EQ(Colours(at_notice, 2, 10, 60), Colours(60, 15, 4));
  EXPECT_EQ(device().bells().size(), 1u);
  // Sale 1 again, and the notice's cells put back.
  EXPECT_EQ(Text(10, 12, 3), " 1 ");
  EXPECT_EQ(Shown(), Padded("ADAMS", 20));
  EXPECT_EQ(Text(23, 63, 13), "$       10.80");
  EXPECT_EQ(Text(1, 10, 60), std::string(60, ' '));
  // Row 1 holds blanks here, and blank text alone would not show a background colour left behind
  // by the notice.
  EXPECT_EQ(Colours(screen(), 1, 10, 60), Colours(60, 1, 1));
  EXPECT_EQ(Text(2, 4, 74), Padded("CORNER SHOP", 74));
  EXPECT_EQ(Colours(screen(), 2, 4, 74), Colours(74, 14, 1));
}

TEST_F(RetrievalTest, AmountsWiderThanTheirPicturesLeaveNothingOnTheNextSaleShown) {
  // The amounts are set directly and do not add up: the aim is an overlong figure in each amount
  // place, not a sale that could be rung up.
  SalesRecord huge = Sale("HUGE", 0);
  huge.ItemPrice.fill(1234567890);  // "$%1,234,567,890.00", to column 80
  huge.ItemPrice[1] = -123456789;
  huge.SubTotal = -1e300;  // the exponent form with three digits
  huge.SalesTax = 1e300;
  huge.GrandTotal = 9999999999.99;
  const SalesRecord small = Sale("SMALL", 0.5);
  // Both runs get the same stored totals, so row 6 is equal in them and a difference found at the
  // end comes from the sale shown first. They are written after StoreSalesWithDayTotals because
  // they replace the totals it stores.
  const std::string day_totals = Real(1) + Count(2) + Real(1);

  TextScreen huge_shown;
  StoreSalesWithDayTotals({huge, small});
  WriteBytes(File("DAYTOTAL.REC"), day_totals);
  EXPECT_EQ(Run(ToBrowsing().Then([&] { huge_shown = device().screen(); }).Press(kRight)),
            std::nullopt);
  // The "%" stands before a figure that outgrew its picture. The exponent form shifts the point to
  // fill the digits: 1e300 is 10000000.00 times 10 to the 293rd, or 100000.00 times 10 to the
  // 295th in the narrower tax place.
  static const ShownText kHuge[] = {
      {16, 63, "$%1,234,567,890.00"},  {17, 63, "$%-123,456,789.00"},
      {23, 14, "$%-10000000.00D+293"}, {23, 38, "$% 100000.00D+295"},
      {23, 63, "$%9,999,999,999.99"},
  };
  // Stops the test if the huge amounts were not on the screen, because the comparison below would
  // then prove nothing.
  ASSERT_EQ(FirstMismatch(huge_shown, kHuge), "");
  const TextScreen after_huge = screen();

  // The reference run: the same small sale as number 2, but reached from a sale with ordinary
  // amounts.
  StoreSalesWithDayTotals({small, small});
  WriteBytes(File("DAYTOTAL.REC"), day_totals);
  EXPECT_EQ(Run(ToBrowsing().Press(kRight)), std::nullopt);
  EXPECT_EQ(Text(23, 63, 13), "$        0.54");
  // Compares whole screens, so a digit left anywhere by the huge sale is found, not only one
  // beside the amounts.
  EXPECT_EQ(FirstDifferentCell(after_huge, screen()), "");
}

TEST_F(RetrievalTest, LetterKStepsBackAndLetterMGoesToTheMainMenu) {
  StoreFive();
  // "1" and "2" lead to the retrieve menu and the next "1" to browsing. Two Rights reach sale 3,
  // from which "K" goes back to sale 2.
  EXPECT_EQ(Run(Script().Type("121").Press(kRight).Press(kRight).Type("K")), std::nullopt);
  EXPECT_EQ(Shown(), Padded("BAKER", 20));
  EXPECT_EQ(Run(Script().Type("121").Press(kRight).Type("M")), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
}

TEST_F(RetrievalTest, OtherKeysChirpBeepAndShowTheErrorBoxForFourSeconds) {
  StoreFive();
  for (const Key& key : {Key("k"), Key("m"), Key("<"), Key(","), Key("."), Key(">"), FunctionKey(1),
                         Key("p"), Key(ArrowUp)}) {
    TextScreen during;
    TextScreen just_before_end;
    TextScreen after;
    Script script = ToBrowsing();
    // Stepping to sale 2 first tells a sale that stays from a screen that starts again at sale 1.
    script.Press(kRight)
        .Press(key)
        .Then([&] { during = device().screen(); })
        .Wait(PauseLength(4) - std::chrono::milliseconds(20))
        .Then([&] { just_before_end = device().screen(); })
        .Wait(std::chrono::milliseconds(40))
        .Then([&] { after = device().screen(); });
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    EXPECT_EQ(during.TextAt(1, 21, 39), "              ENTRY ERROR!             ");
    EXPECT_EQ(during.AttributeAt(1, 21), Attribute(31, 4));
    EXPECT_EQ(during.TextAt(2, 21, 43), "  Legal Entries: 2, P, A, Q, M, <-- & -->  ");
    // The box's first line begins with 14 blanks from column 21, so its words start at column 35;
    // the two checks cover the blanks and the first word.
    EXPECT_EQ(just_before_end.TextAt(1, 21, 13), "             ");
    EXPECT_EQ(just_before_end.TextAt(1, 35, 6), "ENTRY ") << "still up";
    EXPECT_EQ(after.TextAt(1, 21, 45), std::string(45, ' '));
    EXPECT_EQ(after.TextAt(2, 4, 74), Padded("CORNER SHOP", 74));
    EXPECT_EQ(device().bells().size(), 1u);
    EXPECT_EQ(Shown(), Padded("BAKER", 20)) << "the sale stays";
  }
}

TEST_F(RetrievalTest, KeyDuringANoticeIsTheNextKey) {
  StoreFive();
  // The error box and the end notice each end at once on the next key.
  EXPECT_EQ(Run(Script().Type("121x").Press(kLeft).Type("M")), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  // Waited out, the error box alone would take PauseLength(4) and the end notice PauseLength(3)
  // more.
  EXPECT_LT(device().Now(), std::chrono::seconds(2));
}

// The 21 lines of the shop's copy of `sale` as sale `number`.
std::string RecordCopy(const SalesRecord& sale, int number) {
  std::string bytes;
  // The lines come without line ends, so CR LF is added to each, as the printer receives them.
  for (const std::string& line :
       SaleLines(sale, number, Padded("CORNER SHOP", 74), SaleCopy::kRecord)) {
    bytes += line + "\r\n";
  }
  return bytes;
}

TEST_F(RetrievalTest, PrintingOneSaleLeavesTheScreenAndFillsPagesByThree) {
  StoreFive();
  TextScreen before_print;
  Script script = ToBrowsing();
  // The snapshot is taken before "P" goes in, so it can be held against the screen after printing.
  script.Press(kRight).Then([&] { before_print = device().screen(); }).Type("P");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(device().printed(), RecordCopy(Sale("BAKER", 20), 2));
  EXPECT_EQ(std::count(device().printed().begin(), device().printed().end(), '\n'), 21);
  EXPECT_EQ(screen().memory().size(), before_print.memory().size());
  EXPECT_TRUE(
      std::equal(screen().memory().begin(), screen().memory().end(), before_print.memory().begin()))
      << "the screen is not touched";

  // Three copies of 21 lines and three blank lines make 66, a full page at six lines to the inch
  // on 11-inch paper. The blank lines follow the third copy at once and do not wait for a fourth.
  EXPECT_EQ(Run(Script().Type("121PPP")), std::nullopt);
  const std::string one = RecordCopy(Sale("ADAMS", 10), 1);
  EXPECT_EQ(device().printed(), one + one + one + "\r\n\r\n\r\n");
  EXPECT_EQ(Run(Script().Type("121PPPP")), std::nullopt);
  EXPECT_EQ(device().printed(), one + one + one + "\r\n\r\n\r\n" + one);
}

TEST_F(RetrievalTest, ListingAllSalesPrintsThemThreeToAPageThenTheTotals) {
  StoreFive();
  WriteBytes(File("EXEMPT1.REC"), Real(10));
  // These totals differ from the sales' own sums (162.00 and 12.00), so the report has to take
  // them from the files. The taxable figure is what remains: 110 less 5 tax less 10 exempt is 95.
  WriteBytes(File("DAYTOTAL.REC"), Real(110) + Count(5) + Real(5));
  TextScreen at_notice;
  EXPECT_EQ(Run(Script().Type("121A").Then([&] { at_notice = device().screen(); })), std::nullopt);
  std::string expected;
  const char* names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"};
  for (int number = 1; number <= 5; ++number) {
    expected += RecordCopy(Sale(names[number - 1], number * 10.0), number);
    // Only sale 3 completes a page. Sales 4 and 5 leave the second page open, and the totals go on
    // below them.
    if (number == 3) expected += "\r\n\r\n\r\n";
  }
  expected +=
      "\r\n\r\n"
      " TOTAL TAXABLE SALES: \r\n"
      "$       95.00\r\n"
      "\r\n"
      " TOTAL TAX EXEMPT SALES \r\n"
      "$       10.00\r\n"
      "\r\n"
      " TOTAL SALES TAX:\r\n"
      "$        5.00\r\n"
      "\r\n"
      " GRAND TOTAL OF SALES PLUS TAX: \r\n"
      "$      110.00\r\n";
  EXPECT_EQ(device().printed(), expected);
  // No key was read meanwhile; the listing ends on sale 5 after the notice.
  EXPECT_EQ(at_notice.TextAt(1, 12, 10), "You are vi");
  EXPECT_EQ(Text(10, 12, 3), " 5 ");
  EXPECT_EQ(Shown(), Padded("EVANS", 20));
}

TEST_F(RetrievalTest, PrintsCountTogetherSinceTheMainMenu) {
  StoreFive();
  // "P" on sale 1, then the listing: its second sale is the third print.
  EXPECT_EQ(Run(Script().Type("121PA")), std::nullopt);
  const std::string printed = device().printed();
  const std::string first = RecordCopy(Sale("ADAMS", 10), 1);
  const std::string second = RecordCopy(Sale("BAKER", 20), 2);
  // The 6 bytes are the three CR LF pairs that fill the page. Had the listing started its own
  // count, CLARK would stand there instead.
  EXPECT_EQ(printed.substr(0, 2 * first.size() + second.size() + 6),
            first + first + second + "\r\n\r\n\r\n");
}

TEST_F(RetrievalTest, PrinterFaultWhileListingIsAnsweredAndTheListingGoesOn) {
  StoreFive();
  Script script = ToBrowsing();
  // The fault is set up only once browsing is on the screen, so it falls into the listing; the "x"
  // is the key that answers it.
  script.Then([&] { device().FailPrinter(1, 30); }).Type("A").Type("x");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(device().printer_faults(), 1);
  // Five copies, one page fill and the 13 lines of the totals make 121, as in a listing without a
  // fault, so no line is missing or printed twice.
  EXPECT_EQ(std::count(device().printed().begin(), device().printed().end(), '\n'),
            5 * 21 + 3 + 13);
  EXPECT_EQ(Text(1, 1, 80), std::string(80, ' '));
}

TEST_F(RetrievalTest, BrowsingWithNoSalesNeverReadsRecordZero) {
  TextScreen at_notice;
  Script script = ToBrowsing();
  // Number 0 stands for no sale at all, and stepping, altering and printing from there must not
  // treat it as a record.
  script.Then([&] { at_notice = device().screen(); })
      .Press(kLeft)
      .Press(kRight)
      .Type("C")
      .Type("P")
      .Type("A");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(at_notice.TextAt(1, 12, 10), "You are vi");
  EXPECT_EQ(Text(10, 12, 3), " 0 ");
  EXPECT_TRUE(device().printed().find("TOTAL TAXABLE SALES") != std::string::npos)
      << "the listing of no sales still prints the totals";
  EXPECT_EQ(device().printed().find("SALE #"), std::string::npos);
  // The file is still empty, so none of these keys stored a record either.
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), 0u);
}

TEST_F(RetrievalTest, FullFileStopsAtSale9999) {
  StoreSales(std::vector<SalesRecord>(kHighestSale, Sale("ADAMS", 10)));
  // Sale 9999 by stepping back from the end of a listing, then one more step.
  EXPECT_EQ(Run(Script().Type("121A").Press(kRight)), std::nullopt);
  EXPECT_EQ(Text(10, 12, 6), " 9999 ");
  // 9999 divides by 3, so the last sale also completes a page: 9999 times 21, plus 3333 fills of
  // 3, plus 13 for the totals, is 219,991 lines.
  EXPECT_EQ(std::count(device().printed().begin(), device().printed().end(), '\n'),
            kHighestSale * 21 + (kHighestSale / 3) * 3 + 13);
  // The size is still 9999 records of 647 bytes, so the step past the highest number added
  // nothing.
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), kHighestSale * 647u);
}

TEST_F(RetrievalTest, PagingAndListingDoNotGrowTheStack) {
  std::vector<SalesRecord> sales(kHighestSale, Sale("ADAMS", 10));
  StoreSalesWithDayTotals(sales);
  // In a child whose stack may not grow beyond 512 KiB: a screen that called
  // the next would run out long before 20,000 pages or 9,999 printed sales.
  const std::string outcome = InChild([&] {
    // Sets the soft and the hard limit. An ordinary process cannot raise a lowered hard limit
    // again, which is why this happens in a child; an overrun then ends the child and not the test
    // run.
    const rlimit limit{512 * 1024, 512 * 1024};
    // The bracketed words keep a failed set-up and a program that ended apart from a wrong sale
    // number in the outcome.
    if (::setrlimit(RLIMIT_STACK, &limit) != 0) return std::string("<no limit>");
    Script script = ToBrowsing();
    // Each round visits sales 2, 3, 2 and 1 and so never runs into an end, where a notice would
    // come up.
    for (int i = 0; i < 5000; ++i) script.Press(kRight).Press(kRight).Press(kLeft).Press(kLeft);
    script.Type("A");
    if (Run(std::move(script)).has_value()) return std::string("<ended>");
    return Text(10, 12, 6);
  });
  EXPECT_EQ(outcome, " 9999 ");
}

// Enter at the customer and card fields of a card sale's alteration, then at
// each item line Enter at its text and its price from `prices` in turn (past
// their end, or where one is empty, Enter keeps the stored price).
Script& NewPrices(Script& script, const std::vector<std::string_view>& prices) {
  // Six customer fields, the cash answer and four card fields. After a "YES" to cash the card
  // fields are not asked, so these Enters would run on into the item lines.
  for (int i = 0; i < 6 + 1 + 4; ++i) script.Type(kEnter);
  for (int line = 0; line < kItemLines; ++line) {
    script.Type(kEnter);
    if (line < static_cast<int>(prices.size())) script.Type(prices[line]);
    script.Type(kEnter);
  }
  return script;
}

TEST_F(RetrievalTest, AlterationShowsTheStoredSaleAndTheTotalsWithoutIt) {
  StoreFive();
  EXPECT_EQ(Run(ToAlteration(3)), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 3 ");
  EXPECT_EQ(Text(11, 19, 20), "?" + Padded("LARK", 19)) << "the first field is asked";
  EXPECT_EQ(Text(13, 51, 3), "NO ");
  EXPECT_EQ(Text(13, 71, 3), "YES");
  EXPECT_EQ(Text(15, 15, 9), "12/28    ");
  EXPECT_EQ(Text(16, 13, 5), "ITEM ");
  EXPECT_EQ(Text(16, 63, 13), "$       30.00");
  EXPECT_EQ(Text(23, 15, 12), "       30.00");
  EXPECT_EQ(Text(23, 39, 10), "      2.40");
  EXPECT_EQ(Text(23, 63, 13), "$       32.40");
  EXPECT_EQ(Text(4, 28, 22), "  ALTERATION SCREEN   ");
  // Five sales of 162.00 with 12.00 tax in all, less sale 3.
  EXPECT_EQ(Text(6, 5, 3), " 4 ");
  // Sale 3 comes to 32.40 with 2.40 tax: 162.00 less 32.40 is 129.60, and 12.00 less 2.40 is 9.60.
  EXPECT_EQ(Text(6, 36, 13), "$      129.60");
  EXPECT_EQ(Text(6, 60, 11), "$      9.60");
}

TEST_F(RetrievalTest, EnterEverywhereStoresTheSaleBackUnderItsNumberTaxedAtTheRateNow) {
  StoreFive();
  const std::string before = ReadBytes(File("SALES.REC"));
  const std::string day_totals = ReadBytes(File("DAYTOTAL.REC"));
  Script script = ToAlteration(3);
  script.Then([&] { StoreTaxRate(0.1); });
  EnterEverywhere(script).Type("S");
  // The rate is read by the main menu: this run keeps 0.08; a second run
  // from a fresh menu uses 0.1.
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001")) << "the main menu follows";
  EXPECT_EQ(ReadBytes(File("SALES.REC")), before) << "the same sale at the same rate";

  Script again = ToAlteration(3);
  EnterEverywhere(again).Type("S");
  EXPECT_EQ(Run(std::move(again)), std::nullopt);
  SalesRecord expected = Sale("CLARK", 30);
  expected.SalesTax = 0.1 * 30;
  expected.GrandTotal = 30 + 0.1 * 30;
  const std::string after = ReadBytes(File("SALES.REC"));
  ASSERT_EQ(after.size(), before.size());
  // A record is 647 bytes, so sale 3 starts at byte 1294. The bytes before it and those after its
  // end have to be unchanged.
  EXPECT_EQ(after.substr(0, 2 * 647), before.substr(0, 2 * 647));
  EXPECT_EQ(StoredRecord(3), EncodeSale(expected));
  EXPECT_EQ(after.substr(3 * 647), before.substr(3 * 647));
  const std::string totals = ReadBytes(File("DAYTOTAL.REC"));
  // The 12 bytes of the grand total come first in the file, then the 5 of the count.
  EXPECT_EQ(totals.substr(12, 5), Count(5)) << "the count does not change";
  EXPECT_EQ(totals.substr(12, 5), day_totals.substr(12, 5));
  // Written as the steps that are expected of the program rather than as 162.6, because EXPECT_EQ
  // compares doubles exactly and rounding depends on the steps.
  EXPECT_EQ(DecodeReal(totals.substr(0, 8)), 162 - 32.4 + 33);
  // The last saved sale is kept as its amount and then its number, here 33.00 and sale 3.
  EXPECT_EQ(ReadBytes(File("LASTDOLL.REC")), Real(33) + Count(3));
}

TEST_F(RetrievalTest, AlteringAnExemptOrTaxedSaleMovesTheExemptTotal) {
  // What was exempt leaves the total of 100 and what is exempt now enters it: 100 - 10 + 12 is
  // 102, 100 - 10 is 90 and 100 + 12 is 112. A sale taxed before and after leaves it alone.
  static const struct {
    const char* name;
    bool was_exempt;
    const char* new_price;  // empty: Enter keeps the stored one
    bool exempt_now;        // "E" on the options line
    double exempt_total;    // from 100
  } kCases[] = {
      {"exempt 10 to exempt 12", true, "12", true, 102},
      {"exempt 10 to taxed", true, "", false, 90},
      {"taxed 10 to exempt 12", false, "12", true, 112},
      {"taxed stays taxed", false, "12", false, 100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StoreSalesWithDayTotals({Sale("ADAMS", 10, c.was_exempt)});
    WriteBytes(File("EXEMPT1.REC"), Real(100));
    Script script = ToAlteration(1);
    NewPrices(script, {c.new_price});
    if (c.exempt_now) script.Type("E");
    script.Type("S");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    EXPECT_EQ(DecodeReal(ReadBytes(File("EXEMPT1.REC"))), c.exempt_total);
    // The prices are not zero, so a tax of zero can only mean that the sale was stored as exempt.
    EXPECT_EQ(DecodeSale(StoredRecord(1)).SalesTax == 0, c.exempt_now);
  }
}

TEST_F(RetrievalTest, ChangingToCashBlanksTheStoredCardDetails) {
  StoreFive();
  Script script = ToAlteration(2);
  for (int i = 0; i < 6; ++i) script.Type(kEnter);
  script.Type("YES" + kEnter);
  // "YES" to cash passes over the four card fields, so the Enters for text and price of the item
  // lines follow directly.
  for (int i = 0; i < 2 * kItemLines; ++i) script.Type(kEnter);
  script.Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const SalesRecord stored = DecodeSale(StoredRecord(2));
  EXPECT_EQ(stored.CashFlag, "YES");
  EXPECT_EQ(stored.CardFlag, "NO ");
  EXPECT_EQ(stored.CardType, std::string(15, ' '));
  EXPECT_EQ(stored.CardNumber, std::string(23, ' '));
  EXPECT_EQ(stored.CardExpiry, std::string(9, ' '));
  EXPECT_EQ(stored.DriversLicence, std::string(36, ' '));
  EXPECT_EQ(stored.SaleDate, "12-23-2026") << "the date stays";
}

TEST_F(RetrievalTest, StoredAnswerOtherThanYesOrNoMustBeAnsweredAgain) {
  SalesRecord odd = Sale("ADAMS", 10);
  odd.CashFlag = "no ";
  StoreSalesWithDayTotals({odd});
  std::size_t bells = 0;
  Script script = ToAlteration(1);
  for (int i = 0; i < 6; ++i) script.Type(kEnter);
  // The bells are counted before "N" is typed, so the one counted belongs to the refused Enter.
  script.Type(kEnter).Then([&] { bells = device().bells().size(); }).Type("N" + kEnter);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(bells, 1u) << "Enter on a stored \"no \" is refused";
}

TEST_F(RetrievalTest, MainMenuDuringAnAlterationChangesNoFile) {
  StoreFive();
  WriteBytes(File("EXEMPT1.REC"), Real(7));
  WriteBytes(File("LASTDOLL.REC"), Real(54) + Count(5));
  const char* files[] = {"SALES.REC", "DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC"};
  std::vector<std::string> before;
  for (const char* file : files) before.push_back(ReadBytes(File(file)));
  Script script = ToAlteration(4);
  // The name is changed before "M" leaves the screen, so there is an unsaved change that must not
  // reach a file.
  script.Type("CHANGED" + kEnter).Type("M" + kEnter);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(ReadBytes(File(files[i])), before[i]) << files[i];
  }
}

TEST_F(RetrievalTest, RedoDuringAnAlterationStartsAgainFromTheStoredSale) {
  StoreFive();
  TextScreen first;
  TextScreen again;
  Script script = ToAlteration(3);
  script.Then([&] { first = device().screen(); });
  script.Type("NEW NAME" + kEnter);
  // Starts at 1 because the name typed above has already taken the first field; the remaining
  // Enters lead to the options line, where "R" is understood.
  for (int i = 1; i < 6 + 1 + 4 + 2 * kItemLines; ++i) script.Type(kEnter);
  script.Type("R").Then([&] { again = device().screen(); });
  EnterEverywhere(script).Type("S");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // Lowering the totals a second time for the same sale would show 97.20 in place of 129.60.
  EXPECT_EQ(again.TextAt(6, 1, 80), first.TextAt(6, 1, 80)) << "the same lowered totals";
  // Starts one column into the name, as the first cell holds the "?" of the field being asked.
  EXPECT_EQ(again.TextAt(11, 20, 5), "LARK ") << "the stored sale again";
  EXPECT_EQ(DecodeSale(StoredRecord(3)).CustomerName, Padded("CLARK", 20));
  // The sale's 32.40 is taken off and put back once, however often the alteration was started.
  EXPECT_EQ(DecodeReal(ReadBytes(File("DAYTOTAL.REC")).substr(0, 8)), 162 - 32.4 + 32.4);
}

TEST_F(RetrievalTest, AlteredSaleIsTheLastSavedOfTheNextNewSale) {
  StoreFive();
  Script script = ToAlteration(5);
  // After "S" the main menu is back, and "1" opens a new sale. The altered price of 60 makes 64.80
  // with tax.
  NewPrices(script, {"60"}).Type("S").Type("1");
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(Text(10, 42, 37), " Last Saved: Sale # 5   $       64.80");
  EXPECT_EQ(Text(6, 16, 3), " 6 ") << "the count is unchanged";
}

TEST_F(RetrievalTest, StoredAmountsThatAreNotFiniteNeverEnterTheRunningTotals) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The first two cases are taxed sales and the last two have a stored tax of 0, which makes them
  // exempt. Only the exempt sale altered as exempt adds its new 25.00 to the 100.
  static const struct {
    const char* name;
    double sub_total, sales_tax, grand_total;  // as a damaged record holds them
    bool refused_first;                        // Enter everywhere and "S" (refused), then "R"
    bool exempt_now;
    double exempt_total;  // from 100
  } kCases[] = {
      {"infinite tax and total", kInf, kInf, kInf, false, false, 100},
      {"NaN tax and total, redone after a refused save", kInf, kNaN, kNaN, true, false, 100},
      {"exempt, infinite subtotal, altered exempt", kInf, 0, kInf, false, true, 125},
      {"exempt, infinite subtotal, altered taxed", kInf, 0, kInf, false, false, 100},
  };
  const SalesRecord adams = Sale("ADAMS", 10);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Two prices of 1e308 add up to more than a double can hold, so their sum is infinite, as in
    // the stored subtotals below.
    SalesRecord damaged = Sale("BAKER", 1e308);
    damaged.ItemText[1] = Padded("MORE", 48);
    damaged.ItemPrice[1] = 1e308;
    damaged.SubTotal = c.sub_total;
    damaged.SalesTax = c.sales_tax;
    damaged.GrandTotal = c.grand_total;
    StoreSales({adams, damaged});
    // Totals as they would be without the damaged sale's amounts.
    WriteBytes(File("DAYTOTAL.REC"), Real(adams.GrandTotal) + Count(2) + Real(adams.SalesTax));
    WriteBytes(File("EXEMPT1.REC"), Real(100));

    Script script = ToAlteration(2);
    // With the stored prices kept, the sum is still infinite and "S" is refused; "R" then starts
    // again from the damaged record, whose amounts must stay out of the totals this time too.
    if (c.refused_first) EnterEverywhere(script).Type("S").Type("R");
    NewPrices(script, {"20", "5"});
    if (c.exempt_now) script.Type("E");
    script.Type("S");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);

    EXPECT_TRUE(ShowsImage("SALES.001")) << "the main menu follows";
    const SalesRecord stored = DecodeSale(StoredRecord(2));
    EXPECT_EQ(stored.SubTotal, 25);
    EXPECT_EQ(stored.SalesTax == 0, c.exempt_now);
    // Taking infinity off a total and adding 27 would leave minus infinity, and a NaN would stay
    // NaN. The expected bytes are therefore the sums of the two sound sales alone.
    EXPECT_EQ(ReadBytes(File("DAYTOTAL.REC")), Real(adams.GrandTotal + stored.GrandTotal) +
                                                   Count(2) +
                                                   Real(adams.SalesTax + stored.SalesTax));
    EXPECT_EQ(ReadBytes(File("EXEMPT1.REC")), Real(c.exempt_total));
  }
}

TEST_F(RetrievalTest, AmountsWiderThanTheRestOfTheirRowNeitherWrapNorScroll) {
  SalesRecord huge = Sale("HUGE", 1e300);  // "$% 10000000.00D+293" would reach column 81
  huge.SubTotal = 1e300;
  huge.SalesTax = 0.08e300;
  huge.GrandTotal = 1.08e300;
  StoreSalesWithDayTotals({huge});
  TextScreen browsing;
  TextScreen altering;
  Script script = ToBrowsing();
  // "C" opens the alteration of the sale being shown. Both snapshots are taken along the way, and
  // the screen left at the end of the run is the third one checked.
  script.Then([&] { browsing = device().screen(); }).Type("C").Then([&] {
    altering = device().screen();
  });
  EnterEverywhere(script);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  const struct {
    const char* name;
    const TextScreen& screen;
    const char* image;
  } kScreens[] = {
      {"browsing", browsing, "SALES.RET"},
      {"alteration", altering, "SALES.ALT"},
      {"alteration at the options line", screen(), "SALES.ALT"},
  };
  for (const auto& shown : kScreens) {
    SCOPED_TRACE(shown.name);
    EXPECT_EQ(shown.screen.TextAt(2, 4, 11), "CORNER SHOP") << "nothing scrolled";
    // One decimal is dropped: 18 characters from column 63 end exactly at column 80, the last of
    // the row.
    EXPECT_EQ(shown.screen.TextAt(16, 63, 18), "$% 10000000.0D+293");
    EXPECT_EQ(shown.screen.TextAt(23, 63, 18).substr(1), "% 10800000.0D+293");
    // These are the rows right below the two amounts; a 19th character would land in their first
    // cell.
    for (int row : {17, 24}) {
      EXPECT_EQ(shown.screen.TextAt(row, 1, 4), ImageText(shown.image, row, 1, 4))
          << "nothing wraps onto row " << row;
    }
  }
}

}  // namespace
}  // namespace tillbok
