// The name search and the date search over stored sales with repeated names
// and dates across months and years.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "retrieval/date_search.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"
#include "tests/screen_text.h"
#include "tests/shop_scenario.h"

namespace tillbok {
namespace {

SalesRecord Sale(std::string_view name, std::string_view date) {
  return StoredSale(name, 10, date);
}

class SearchTest : public ShopScenario {
 protected:
  // Names and dates repeated across months and years.
  void StoreSix() {
    // Sales are numbered from 1 in this order. SMITH exactly is 1, 3 and 5; sale 4 differs by case
    // and 6 by its leading blank. December is 1, 2, 4 and 5, the year 2026 is 1, 2 and 6, and 2025
    // is 4 and 5. Adding or reordering sales changes the numbers expected in the tests below.
    StoreSales({Sale("SMITH", "12-23-2026"), Sale("JONES", "12-24-2026"),
                Sale("SMITH", "01-05-2027"), Sale("smith", "12-23-2025"),
                Sale("SMITH", "12-01-2025"), Sale(" SMITH", "06-15-2026")});
  }

  // Four cells from column 12 take in the blank before the number and the cells after it, so " 3
  // " also rules out a second digit.
  std::string ShownSale() const { return Text(10, 12, 4); }
};

// The retrieve menu's "2" and the typed name.
Script NameSearch(std::string_view name) {
  return std::move(ToRetrieval().Type("2").Type(name).Type(kEnter));
}

// Every name is searched in a new run over the same stored sales. A match is read from the last
// screen, but the message has to be caught by a callback while it is up, because the prompt comes
// back after it.
TEST_F(SearchTest, NameMustMatchExactlyOverItsFirstTwentyCharacters) {
  StoreSix();
  // Trailing blanks make no difference, so "SMITH   " finds sale 1. Case and a leading blank do,
  // which is why "smith" finds 4 and " SMITH" finds 6. "SMIT" shows that a mere beginning of a
  // stored name is no match.
  static const struct {
    const char* typed;
    const char* first_match;  // the sale number shown, or nothing found
  } kCases[] = {
      {"SMITH", " 1 "}, {"smith", " 4 "}, {"SMITH   ", " 1 "}, {" SMITH", " 6 "}, {"SMIT", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    TextScreen at_message;
    EXPECT_EQ(Run(NameSearch(c.typed).Then([&] { at_message = device().screen(); })), std::nullopt);
    if (c.first_match != nullptr) {
      EXPECT_EQ(Text(10, 12, 3), c.first_match);
      EXPECT_EQ(Text(11, 19, 20), Padded(c.typed, 20));
    } else {
      EXPECT_EQ(at_message.TextAt(11, 19, 20), " NO MATCHING NAMES! ");
      EXPECT_EQ(at_message.AttributeAt(11, 19), Attribute(15, 4));
    }
  }
  // The single sale takes the place of the six and is number 1. Stored and typed name share their
  // first 20 letters, A to T, and part at the 21st, U against X, so a match proves that the rest
  // is ignored.
  StoreSales({Sale("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "12-23-2026")});
  EXPECT_EQ(Run(NameSearch("ABCDEFGHIJKLMNOPQRSTXXX")), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 1 ") << "compared by the first 20 characters";
}

TEST_F(SearchTest, MatchIsShownOnItsOwnScreenAndTheNameKeptInTempRec) {
  StoreSix();
  EXPECT_EQ(Run(NameSearch("SMITH")), std::nullopt);
  EXPECT_EQ(Text(2, 4, 74), Padded("CORNER SHOP", 74));
  EXPECT_EQ(Text(13, 18, 10), "12-23-2026");
  EXPECT_EQ(Text(6, 5, 3), " 0 ") << "the totals row (no DAYTOTAL.REC here)";
  // The whole file is compared: it must be 20 bytes, the five letters and 15 blanks.
  EXPECT_EQ(ReadBytes(File("TEMP.REC")), Padded("SMITH", 20));
}

TEST_F(SearchTest, ArrowsStepThroughTheMatchesBothWays) {
  StoreSix();
  std::vector<std::string> shown;
  // The callback runs in the middle of Run and can call device() there, because Run puts the new
  // device in place before it starts the program. It holds shown by reference, so shown must
  // outlive the run.
  const auto look = [&] { shown.push_back(device().screen().TextAt(10, 12, 3)); };
  Script script = NameSearch("SMITH");
  script.Then(look).Press(kRight).Then(look).Press(kRight).Then(look);
  // A typed capital K steps back as the left arrow does: from 5 the arrow gives 3, then K gives 1.
  script.Press(kLeft).Then(look).Type("K").Then(look);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(shown, (std::vector<std::string>{" 1 ", " 3 ", " 5 ", " 3 ", " 1 "}));
}

TEST_F(SearchTest, PastTheLastOrTheFirstMatchTheMessageThenTheFirstMatchAgain) {
  // SMITH stands between two other names, so the scan has to pass a sale that does not match in
  // either direction before it runs out.
  StoreSales(
      {Sale("JONES", "12-24-2026"), Sale("SMITH", "12-23-2026"), Sale("JONES", "01-01-2027")});
  for (const Key& arrow : {kRight, kLeft}) {
    TextScreen at_message;
    Script script = NameSearch("SMITH");
    script.Press(arrow).Then([&] { at_message = device().screen(); });
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    // The two directions differ only in their blanks: one before the text going right, two going
    // left.
    EXPECT_EQ(at_message.TextAt(11, 19, 20),
              arrow == kRight ? " NO MORE MATCHES!   " : "  NO MORE MATCHES!  ");
    EXPECT_EQ(Colours(at_message, 11, 19, 20), Colours(20, 15, 4));
    EXPECT_EQ(Text(10, 12, 3), " 2 ") << "the match again, on a fresh screen";
    EXPECT_EQ(Text(11, 19, 20), Padded("SMITH", 20));
    // The name is back in the screen's ordinary bright white on blue, so nothing of the message's
    // red is left behind.
    EXPECT_EQ(Colours(screen(), 11, 19, 20), Colours(20, 15, 1));
  }
  // On sale 1 the left arrow gives the message at once.
  StoreSales({Sale("SMITH", "12-23-2026")});
  TextScreen at_message;
  EXPECT_EQ(Run(NameSearch("SMITH").Press(kLeft).Then([&] { at_message = device().screen(); })),
            std::nullopt);
  EXPECT_EQ(at_message.TextAt(11, 19, 20), "  NO MORE MATCHES!  ");
  EXPECT_EQ(Text(10, 12, 3), " 1 ");
}

TEST_F(SearchTest, AllMatchesArePrintedWithoutTheTotalsReport) {
  StoreSix();
  EXPECT_EQ(Run(NameSearch("SMITH").Type("A")), std::nullopt);
  const std::string& printed = device().printed();
  // The exact count, 66 line feeds, is what rules out sales 4 and 6: the loop below only looks for
  // the sales that must be there.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3 * 21 + 3);
  // The blank and line end after the number keep "SALE # 1" from being found in a longer number
  // such as 10.
  for (const char* sale : {"SALE # 1 \r\n", "SALE # 3 \r\n", "SALE # 5 \r\n"}) {
    EXPECT_NE(printed.find(sale), std::string::npos) << sale;
  }
  EXPECT_EQ(printed.find("TOTAL TAXABLE"), std::string::npos);
  EXPECT_EQ(Text(10, 12, 3), " 1 ") << "then the first match is shown";
}

TEST_F(SearchTest, EmptyNameIsAskedAgainAfterANotice) {
  StoreSix();
  TextScreen during;
  TextScreen after;
  // The keys 1, 2 and 2 lead to the name prompt, where Enter alone gives the empty name.
  Script script = Script().Type("122").Type(kEnter);
  // The first look comes while the notice is up. The wait outlasts the notice's pause by 10 ms, so
  // the second look finds the prompt.
  script.Then([&] { during = device().screen(); })
      .Wait(PauseLength(2) + std::chrono::milliseconds(10))
      .Then([&] { after = device().screen(); });
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(during.TextAt(11, 19, 20), " PLEASE ENTER NAME! ");
  EXPECT_EQ(during.AttributeAt(11, 19), Attribute(15, 4));
  EXPECT_EQ(after.TextAt(11, 19, 2), "? ");
  EXPECT_EQ(device().bells().size(), 1u);
}

TEST_F(SearchTest, NoSalesGiveNoMatchingNamesAndThePromptAgain) {
  TextScreen at_message;
  EXPECT_EQ(Run(NameSearch("SMITH").Then([&] { at_message = device().screen(); })), std::nullopt);
  EXPECT_EQ(at_message.TextAt(11, 19, 20), " NO MATCHING NAMES! ");
  EXPECT_EQ(Text(11, 19, 2), "? ") << "asked again";
  // The name is stored even though the search found nothing, so TEMP.REC tells what was asked for,
  // not what was found.
  EXPECT_EQ(ReadBytes(File("TEMP.REC")), Padded("SMITH", 20));
}

TEST_F(SearchTest, QAndMAtTheNamePromptLeaveAndTwoOnAMatchAsksAgain) {
  StoreSix();
  // A capital Q or M as the whole answer is a command, not a name: Q ends the program and M goes
  // to the main menu.
  EXPECT_EQ(Run(NameSearch("Q")), kExitQuit);
  EXPECT_EQ(Run(NameSearch("M")), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  // The "2" typed on the shown match opens the prompt again. TEMP.REC then holds JONES alone, so a
  // new search replaces the stored name and does not add to it.
  EXPECT_EQ(Run(NameSearch("SMITH").Type("2").Type("JONES" + kEnter)), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 2 ");
  EXPECT_EQ(ReadBytes(File("TEMP.REC")), Padded("JONES", 20));
  // Browsing's "2" is the name search too.
  EXPECT_EQ(Run(Script().Type("1212JONES" + kEnter)), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 2 ");
}

// The retrieve menu's "3", the mode and the date.
Script DateSearch(std::string_view mode, std::string_view date) {
  // Enter follows the date even when it is empty, so DateSearch("MDY", "") answers the date prompt
  // with Enter alone.
  return std::move(ToRetrieval().Type("3").Type(mode).Type(kEnter).Type(date).Type(kEnter));
}

TEST_F(SearchTest, DateModesCompareTheirPartOfTheDate) {
  StoreSix();
  // MO, MD and MDY compare the first 2, 5 or 10 characters typed and ignore the rest, so a full
  // date in MO mode still means month 12, while "1" is too short. Y takes the typed text whole, so
  // "2026 " fails for its blank. An empty date matches no sale.
  static const struct {
    const char* mode;
    const char* date;
    std::vector<int> matches;
  } kCases[] = {
      {"MO", "12", {1, 2, 4, 5}},
      {"MO", "1", {}},
      {"MO", "12-23-2026", {1, 2, 4, 5}},
      {"MD", "12-23", {1, 4}},
      {"MD", "12/23", {}},
      {"MDY", "12-23-2026", {1}},
      {"MDY", "12-23-2026 and more", {1}},
      {"MDY", "12-23-26", {}},
      {"Y", "2026", {1, 2, 6}},
      {"Y", "26", {}},
      {"Y", "2026 ", {}},
      {"Y", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.mode) + " \"" + c.date + "\"");
    // "A" prints all the matches. Where there are none, no result is up for it to act on, so the
    // run still ends waiting for a key and no sale is in the printed text.
    EXPECT_EQ(Run(DateSearch(c.mode, c.date).Type("A")), std::nullopt);
    std::vector<int> printed;
    // Numbers are tried from 1 to 6, so the list comes out ascending as in the table; the order of
    // printing is not checked here.
    for (int number = 1; number <= 6; ++number) {
      const std::string sale = "SALE # " + std::to_string(number) + " \r\n";
      if (device().printed().find(sale) != std::string::npos) printed.push_back(number);
    }
    EXPECT_EQ(printed, c.matches);
  }
}

TEST_F(SearchTest, DateMatchesIsExactAboutLengths) {
  // The stored date comes second and the typed text third; swapping them would change the results,
  // since only the typed text may run on past its part.
  EXPECT_TRUE(DateMatches("MO", "12-23-2026", "12"));
  EXPECT_FALSE(DateMatches("MO", "12-23-2026", "1"));
  EXPECT_TRUE(DateMatches("MD", "12-23-2026", "12-23xx"));
  // The typed text ends in the right year but has five characters: it is not cut down to its last
  // four.
  EXPECT_FALSE(DateMatches("Y", "12-23-2026", "02026"));
  // An unknown mode matches nothing, even when both dates are equal.
  EXPECT_FALSE(DateMatches("XY", "12-23-2026", "12-23-2026"));
}

TEST_F(SearchTest, ModeMustBeTypedInCapitals) {
  StoreSix();
  TextScreen during;
  Script script = Script().Type("123mo" + kEnter).Then([&] { during = device().screen(); });
  // The good mode is typed only once the notice's pause is over, so it answers the prompt that
  // follows the notice.
  script.Wait(PauseLength(2) + std::chrono::milliseconds(10)).Type("MO" + kEnter);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(during.TextAt(14, 30, 11), " BAD ENTRY ");
  EXPECT_EQ(during.AttributeAt(14, 30), Attribute(15, 4));
  // The cells of the mode answer, columns 16 to 27, are blank while the notice is up, so the wrong
  // "mo" is already gone.
  EXPECT_EQ(during.TextAt(14, 16, 12), std::string(12, ' '));
  EXPECT_EQ(Text(16, 48, 10), "MONTH ONLY");
  EXPECT_EQ(Text(20, 27, 1), "?") << "the date is asked next";
  // Columns 29 to 40 take in the notice, which stood at 30 to 40, and the cell before it.
  EXPECT_EQ(Text(14, 29, 12), std::string(12, ' '));
}

TEST_F(SearchTest, NothingFoundGivesNoMatchingDatesAndTheModePromptAgain) {
  StoreSix();
  TextScreen at_message;
  EXPECT_EQ(Run(DateSearch("MDY", "").Then([&] { at_message = device().screen(); })), std::nullopt);
  EXPECT_EQ(at_message.TextAt(20, 38, 20), " NO MATCHING DATES! ");
  EXPECT_EQ(Text(14, 16, 3), "?__");
  // Nineteen columns cover the longest mode caption, so blanks here mean that no caption stayed
  // from the failed search.
  EXPECT_EQ(Text(16, 48, 19), std::string(19, ' ')) << "a freshly loaded screen";
}

TEST_F(SearchTest, SingleDateMatchGivesTheEndNoticesAndStays) {
  StoreSix();
  TextScreen at_right;
  TextScreen at_left;
  // Sale 3 alone has this date, so each arrow runs out of matches. The wait lets the first notice
  // finish before the left arrow is pressed.
  Script script = DateSearch("MDY", "01-05-2027");
  script.Press(kRight).Then([&] { at_right = device().screen(); });
  script.Wait(PauseLength(3) + std::chrono::milliseconds(10));
  script.Press(kLeft).Then([&] { at_left = device().screen(); });
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  // The right arrow's notice begins at column 12 and the left arrow's at 17, which tells them
  // apart by where they start.
  EXPECT_EQ(at_right.TextAt(1, 12, 10), "You are vi");
  EXPECT_EQ(at_left.TextAt(1, 17, 20), "You are viewing the ");
  EXPECT_EQ(ShownSale(), " 3  ");
}

TEST_F(SearchTest, BackwardScanPastSaleOneTurnsToTheFirstMatch) {
  StoreSix();
  std::vector<std::string> shown;
  TextScreen at_notice;
  const auto look = [&] { shown.push_back(device().screen().TextAt(10, 12, 3)); };
  // "MO 12": matches 1, 2, 4, 5. From 2, back to 1; from 1 the notice.
  Script script = DateSearch("MO", "12");
  script.Then(look).Press(kRight).Then(look).Press(kLeft).Then(look);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(shown, (std::vector<std::string>{" 1 ", " 2 ", " 1 "}));
  // "Y 2025": matches 4 and 5; from 4 back past sale 1, then the first match.
  Script turn = DateSearch("Y", "2025");
  // From sale 4 the scan passes 3, 2 and 1, dated 2027, 2026 and 2026, before it runs out and
  // turns.
  turn.Then(look).Press(kLeft).Then([&] { at_notice = device().screen(); });
  shown.clear();
  EXPECT_EQ(Run(std::move(turn)), std::nullopt);
  EXPECT_EQ(at_notice.TextAt(1, 17, 20), "You are viewing the ");
  EXPECT_EQ(Text(10, 12, 3), " 4 ");
}

TEST_F(SearchTest, AfterATurnPastSaleOneTheArrowsStepAsBefore) {
  StoreSix();
  std::vector<std::string> shown;
  std::vector<std::size_t> bells;
  const auto look = [&] {
    shown.push_back(device().screen().TextAt(10, 12, 3));
    // The bells so far are noted with each sale shown, so a rise in the count marks the very step
    // that gave a notice.
    bells.push_back(device().bells().size());
  };
  // "Y 2025": matches 4 and 5. Back past sale 1 turns to 4 with the notice;
  // from there the arrows step on and back, and a second turn notices again.
  Script script = DateSearch("Y", "2025");
  script.Then(look).Press(kLeft).Then(look).Press(kRight).Then(look);
  script.Press(kLeft).Then(look).Press(kLeft).Then(look);
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(shown, (std::vector<std::string>{" 4 ", " 4 ", " 5 ", " 4 ", " 4 "}));
  // The first left arrow rings once, the steps to 5 and back to 4 are silent, and the second turn
  // rings again.
  EXPECT_EQ(bells, (std::vector<std::size_t>{0, 1, 1, 1, 2}));
}

TEST_F(SearchTest, LeftArrowOnSaleOneAsTheFirstMatchGivesTheNoticeAndKeepsIt) {
  StoreSix();
  TextScreen at_notice;
  // "MO 12": matches 1, 2, 4 and 5.
  Script script = DateSearch("MO", "12");
  script.Press(kLeft).Then([&] { at_notice = device().screen(); });
  // The run has to outlast the notice, or the last screen would still show it and the blank check
  // on row 1 would fail.
  script.Wait(PauseLength(3) + std::chrono::milliseconds(10));
  EXPECT_EQ(Run(std::move(script)), std::nullopt);
  EXPECT_EQ(at_notice.TextAt(1, 12, 58),
            "     You are viewing the first sales record entered!      ");
  EXPECT_EQ(device().bells().size(), 1u);
  EXPECT_EQ(Text(10, 12, 3), " 1 ");
  EXPECT_EQ(Text(11, 19, 20), Padded("SMITH", 20));
  // Columns 12 to 72 are 61 cells, three more than the notice's 58, so the check reaches past its
  // end.
  EXPECT_EQ(Text(1, 12, 61), std::string(61, ' '));
  // The keys are read again on sale 1: the right arrow steps to sale 2.
  EXPECT_EQ(Run(DateSearch("MO", "12").Press(kLeft).Press(kRight)), std::nullopt);
  EXPECT_EQ(Text(10, 12, 3), " 2 ");
}

TEST_F(SearchTest, DateResultKeysPrintGoBackAndAlter) {
  StoreSix();
  // "P" prints and keeps the date keys: the next arrow steps to the next match.
  EXPECT_EQ(Run(DateSearch("Y", "2026").Type("P").Press(kRight)), std::nullopt);
  EXPECT_NE(device().printed().find("SALE # 1 "), std::string::npos);
  EXPECT_EQ(Text(10, 12, 3), " 2 ");
  // "2" goes back to the mode prompt, not the name search.
  EXPECT_EQ(Run(DateSearch("Y", "2026").Type("2")), std::nullopt);
  EXPECT_EQ(Text(14, 16, 3), "?__");
  // "C" alters the match as browsing does: Enter everywhere stores it back.
  const std::string before = ReadBytes(File("SALES.REC"));
  // The matches for 2026 are 1, 2 and 6, so the right arrow brings up sale 2, and that is the one
  // altered.
  Script alter = DateSearch("Y", "2026").Press(kRight).Type("C");
  // EnterEverywhere adds its keys to this very script, so the "S" that stores the sale comes after
  // the last field's Enter.
  EnterEverywhere(alter).Type("S");
  EXPECT_EQ(Run(std::move(alter)), std::nullopt);
  EXPECT_TRUE(ShowsImage("SALES.001"));
  EXPECT_EQ(ReadBytes(File("SALES.REC")), before) << "the same sale stored again";
  // From its thirteenth byte to its end, LASTDOLL.REC holds the number of the altered sale, 2, and
  // one blank.
  EXPECT_EQ(ReadBytes(File("LASTDOLL.REC")).substr(12), EncodeSingle(2) + " ");
  // Other keys give the error box for 3 seconds.
  TextScreen during;
  EXPECT_EQ(Run(DateSearch("Y", "2026").Type("x").Then([&] { during = device().screen(); })),
            std::nullopt);
  EXPECT_EQ(during.TextAt(1, 21, 39), "              ENTRY ERROR!             ");
}

TEST_F(SearchTest, ForwardScansStopAtTheLastSaleThereCanBe) {
  // Every number in use; only the last sale matches.
  std::vector<SalesRecord> sales(kHighestSale - 1, Sale("JONES", "01-01-2027"));
  sales.push_back(Sale("SMITH", "12-23-2026"));
  StoreSales(sales);
  TextScreen at_message;
  Script names = NameSearch("SMITH");
  // There is no number after 9999 to try, so the scan has to end at the limit and still give its
  // usual message.
  names.Press(kRight).Then([&] { at_message = device().screen(); });
  EXPECT_EQ(Run(std::move(names)), std::nullopt);
  EXPECT_EQ(at_message.TextAt(11, 19, 20), " NO MORE MATCHES!   ");
  EXPECT_EQ(Text(10, 12, 6), " 9999 ");

  Script dates = DateSearch("Y", "2026");
  dates.Press(kRight).Then([&] { at_message = device().screen(); });
  EXPECT_EQ(Run(std::move(dates)), std::nullopt);
  EXPECT_EQ(at_message.TextAt(1, 12, 10), "You are vi");
  EXPECT_EQ(Text(10, 12, 6), " 9999 ");
  // The file is still 9999 records of 647 bytes, 6,469,353 in all, so the scans added nothing to
  // it.
  EXPECT_EQ(std::filesystem::file_size(File("SALES.REC")), kHighestSale * 647u);
}

}  // namespace
}  // namespace tillbok
