// The shop's printer setting in the register: the line printer's bytes as
// they have always been, and a receipt printer's ESC/POS prints read back
// as such a printer reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/picture.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "records/sale_print.h"
#include "tests/owner_shop_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/scenario.h"
#include "tests/shop_scenario.h"
#include "tests/temp_dir.h"

namespace tillbok {
namespace {

// What a receipt printer makes of the bytes: a command by its name and
// parameters as the ESC/POS manuals write them ("ESC t 0"), or a line of
// text (printed by its line feed). Any other control byte, and text left
// without its line feed, is a piece of its own starting with "?", so that
// nothing a printer would read otherwise passes unseen.
struct Piece {
  std::string command;  // empty for a line
  std::string text;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> DecodeEscPos(std::string_view bytes) {
  std::vector<Piece> pieces;
  std::string line;
  const auto command = [&](std::string name) {
    if (!line.empty()) pieces.push_back({"?unended", line});
    line.clear();
    pieces.push_back({std::move(name), ""});
  };
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? std::to_string(static_cast<unsigned char>(bytes[i])) : "?end";
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
    if (c == '\n') {
      pieces.push_back({"", line});
      line.clear();
    } else if (c == 0x1b && next == '@') {
      command("ESC @");
      i += 1;
    } else if (c == 0x1b && next == 't') {
      command("ESC t " + byte(i + 2));
      i += 2;
    } else if (c == 0x1b && next == 'p') {
      command("ESC p " + byte(i + 2) + " " + byte(i + 3) + " " + byte(i + 4));
      i += 4;
    } else if (c == 0x1d && next == 'V') {
      // Functions A and B (65, 66) take a feed; the plain cuts do not.
      const bool feed = i + 2 < bytes.size() && (bytes[i + 2] == 65 || bytes[i + 2] == 66);
      command("GS V " + byte(i + 2) + (feed ? " " + byte(i + 3) : ""));
      i += feed ? 3 : 2;
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "?%02X", c);
      command(hex);
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) pieces.push_back({"?unended", line});
  return pieces;
}

// The commands as a receipt printer reads them.
const std::string kInitialise = "ESC @";
const std::string kCodePage437 = "ESC t 0";
const std::string kFeedAndPartialCut = "GS V 66 0";
// The drawer kick on pin 2: its on and off times follow.
const std::string kDrawerPulse = "ESC p 0";

std::vector<std::string> LinesOf(const std::vector<Piece>& pieces) {
  std::vector<std::string> lines;
  for (const Piece& piece : pieces) {
    if (piece.command.empty()) lines.push_back(piece.text);
  }
  return lines;
}

std::vector<std::string> CommandsOf(const std::vector<Piece>& pieces) {
  std::vector<std::string> commands;
  for (const Piece& piece : pieces) {
    if (!piece.command.empty()) commands.push_back(piece.command);
  }
  return commands;
}

// The pieces split at each initialisation: one print each.
std::vector<std::vector<Piece>> PrintsOf(const std::vector<Piece>& pieces) {
  std::vector<std::vector<Piece>> prints;
  for (const Piece& piece : pieces) {
    if (piece.command == kInitialise || prints.empty()) prints.emplace_back();
    prints.back().push_back(piece);
  }
  return prints;
}

// A text as it reads: every run of blanks one blank, none at either end.
std::string Collapsed(std::string_view text) {
  std::string collapsed;
  for (char c : text) {
    if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed.push_back(c);
  }
  if (collapsed.ends_with(' ')) collapsed.pop_back();
  return collapsed;
}

// The lines as they read one after the other: what wrapping and
// right-aligning leave of the stored texts and amounts.
std::string Flowing(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + " ";
  return Collapsed(text);
}

// An amount as it reads in its picture.
std::string Amount(double value, std::string_view picture = "$#,###,###.##") {
  return Collapsed(FormatUsing(picture, value));
}

// A cash sale of one item with a text of the field's full 48 characters and
// a price of 1,234,567.89.
const std::string kLongText = "SOLID OAK DINING TABLE WITH SIX CHAIRS AND BENCH";
const std::vector<std::string_view> kBigCashSale = {
    "JANE DOE", "1 MAIN ST", "SPRINGFIELD", "IL",         "62701",
    "555-0101", "Y",         kLongText,     "1234567.89", ""};
const std::vector<std::string_view> kCardSale = {
    "ALEX KOWALSKI", "22 OAK AVENUE",       "RIVERTON", "WY",     "82501", "(307) 555-0188", "N",
    "VISA",          "4111 1111 1111 1234", "12/28",    "WY-123", "TENT",  "199.99",         ""};

class ReceiptPrinterTest : public ShopScenario {
 protected:
  // `tillbok printer WORDS...` in the shop, as the owner sets it.
  void SetPrinter(const std::vector<std::string>& words) {
    if (!std::filesystem::exists(File("SALES.REC"))) WriteBytes(File("SALES.REC"), "");
    std::vector<std::string> all = {"printer"};
    all.insert(all.end(), words.begin(), words.end());
    const CommandResult result = RunWords(all, dir());
    ASSERT_EQ(result.status, 0) << result.err;
  }

  // A sale typed and saved with "P" (its receipt), then from the main menu
  // the first stored sale printed with "P" and the listing of all sales.
  std::string ReceiptPrintAndListing(const std::vector<std::string_view>& sale) {
    Script script = ToEntry();
    Answers(script, sale).Type("P");
    script.Type("M" + kEnter).Type("21P").Type("A");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    return device().printed();
  }
};

TEST_F(ReceiptPrinterTest, LineSettingPrintsTodaysBytesWhateverThePrinterFileHolds) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> settings;  // each `tillbok printer` in turn
    std::string bytes;                               // else PRINTER.REC as written here
  } kFiles[] = {
      {"no PRINTER.REC", {}, ""},
      {"printer line", {{"line"}}, ""},
      {"escpos, then line again", {{"escpos", "42", "--drawer"}, {"line"}}, ""},
      {"a width no receipt printer has", {}, "ESCPOS  " + EncodeSingle(40) + " NO "},
      {"torn", {}, "ESCPOS"},
  };
  std::string today;
  for (const auto& file : kFiles) {
    StoreSalesWithDayTotals({StoredSale("ADAMS", 10)});
    std::filesystem::remove(File("PRINTER.REC"));
    for (const auto& words : file.settings) SetPrinter(words);
    if (!file.bytes.empty()) WriteBytes(File("PRINTER.REC"), file.bytes);
    const std::string printed = ReceiptPrintAndListing(kBigCashSale);
    if (today.empty()) {
      // Today's: the receipt of sale 2, sale 1's record three times over
      // with the page filled after the third print, then the totals.
      std::string receipt;
      for (const std::string& line : SaleLines(DecodeSale(StoredRecord(2)), 2,
                                               Padded("CORNER SHOP", 74), SaleCopy::kReceipt)) {
        receipt += line + "\r\n";
      }
      ASSERT_TRUE(printed.starts_with(receipt)) << printed;
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 22 + 3 * 21 + 3 + 13);
      EXPECT_NE(printed.find("$1,234,567.89\r\n"), std::string::npos);
      EXPECT_EQ(printed.find_first_of("\x1b\x1d"), std::string::npos);
      today = printed;
      continue;
    }
    EXPECT_EQ(printed, today) << file.what;
  }
}

TEST_F(ReceiptPrinterTest, EscPosPrintsFitTheWidthAndShowTheWholeSale) {
  for (const int width : {32, 42, 48}) {
    const std::string what = "width " + std::to_string(width);
    StoreSalesWithDayTotals({StoredSale("ADAMS", 10)});
    SetPrinter({"escpos", std::to_string(width)});
    const std::vector<Piece> pieces = DecodeEscPos(ReceiptPrintAndListing(kBigCashSale));

    for (const Piece& piece : pieces) {
      EXPECT_FALSE(piece.command.starts_with("?")) << what << ": " << piece.command << piece.text;
      EXPECT_LE(piece.text.size(), static_cast<std::size_t>(width)) << what << ": " << piece.text;
      EXPECT_FALSE(piece.text.ends_with(" ")) << what << ": \"" << piece.text << "\"";
    }
    // The receipt, the single print, then the listing: its two sales and
    // the totals, cut once after them.
    const auto prints = PrintsOf(pieces);
    ASSERT_EQ(prints.size(), 5u) << what;
    for (std::size_t i = 0; i < prints.size(); ++i) {
      const std::vector<std::string> commands = CommandsOf(prints[i]);
      const bool cut = i < 2 || i == 4;
      const std::vector<std::string> start = {kInitialise, kCodePage437};
      const std::vector<std::string> whole = {kInitialise, kCodePage437, kFeedAndPartialCut};
      EXPECT_EQ(commands, cut ? whole : start) << what << ", print " << i + 1;
      EXPECT_EQ(prints[i][1].command, kCodePage437) << "selected before any text";
    }
    EXPECT_EQ(pieces.back().command, kFeedAndPartialCut);

    const std::vector<std::string> receipt = LinesOf(prints[0]);
    EXPECT_NE(Flowing(receipt).find(" ITEM #1 - " + kLongText + " $1,234,567.89 "),
              std::string::npos)
        << what << ": " << Flowing(receipt);
    for (const std::string total : {" $1,234,567.89", " $   98,765.43", " $1,333,333.32"}) {
      EXPECT_TRUE(std::ranges::any_of(
          receipt, [&](const std::string& line) { return line.ends_with(total); }))
          << what << ":" << total << " at a line's end";
    }
    const std::string totals = Flowing(LinesOf(prints[4]));
    EXPECT_EQ(totals, "TOTAL TAXABLE SALES: $1,234,577.89 TOTAL TAX EXEMPT SALES " + Amount(0) +
                          " TOTAL SALES TAX: " + Amount(98766.23) +
                          " GRAND TOTAL OF SALES PLUS TAX: $1,333,344.12")
        << what;
  }
}

TEST_F(ReceiptPrinterTest, DecodedRecordPrintHoldsTheStoredSaleInItsOrder) {
  StoreSalesWithDayTotals({SampleSale()});
  SetPrinter({"escpos", "32"});
  EXPECT_EQ(Run(ToBrowsing().Type("P")), std::nullopt);
  const std::vector<Piece> pieces = DecodeEscPos(device().printed());
  EXPECT_EQ(CommandsOf(pieces), (std::vector{kInitialise, kCodePage437, kFeedAndPartialCut}));
  EXPECT_EQ(pieces.front().command, kInitialise);
  EXPECT_EQ(pieces.back().command, kFeedAndPartialCut);

  const SalesRecord sale = DecodeSale(StoredRecord(1));
  std::vector<std::string> expected = {
      "CORNER SHOP",
      "SALE # 1",
      "NAME - " + Collapsed(sale.CustomerName),
      "ADDRESS - " + Collapsed(sale.Address),
      "CITY - " + Collapsed(sale.City),
      "STATE - " + Collapsed(sale.State),
      "ZIP - " + Collapsed(sale.Zip),
      "DATE - " + Collapsed(sale.SaleDate),
      "CASH? - " + Collapsed(sale.CashFlag),
      "CR CARD? - " + Collapsed(sale.CardFlag),
      "PH - " + Collapsed(sale.Phone),
      "CARD TYPE - " + Collapsed(sale.CardType),
      "CARD NUMBER - " + Collapsed(sale.CardNumber),
      "EXP. DATE - " + Collapsed(sale.CardExpiry),
      "DRIVERS LIC # - " + Collapsed(sale.DriversLicence),
  };
  for (int line = 0; line < kItemLines; ++line) {
    expected.push_back(
        Collapsed("ITEM #" + std::to_string(line + 1) + " - " + sale.ItemText[line]));
    expected.push_back(Amount(sale.ItemPrice[line]));
  }
  for (const std::string& piece :
       {"SUB TOTAL " + Amount(sale.SubTotal), "SALES TAX $ " + Amount(sale.SalesTax, "###,###.##"),
        "THE TOTAL " + Amount(sale.GrandTotal), std::string(32, 'x')}) {
    expected.push_back(piece);
  }

  const std::string text = Flowing(LinesOf(pieces));
  std::size_t at = 0;
  for (const std::string& piece : expected) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "\"" << piece << "\" after " << text.substr(0, at);
    at = found + piece.size();
  }
  EXPECT_EQ(text.substr(at), "") << "nothing after the row of x";
}

TEST_F(ReceiptPrinterTest, DrawerOpensBeforeTheCutOfACashSalesReceiptOnlyWithDrawerSet) {
  static const struct {
    const char* what;
    bool drawer;
    const std::vector<std::string_view>* sale;
    bool opens;
  } kCases[] = {
      {"cash sale, --drawer", true, &kBigCashSale, true},
      {"card sale, --drawer", true, &kCardSale, false},
      {"cash sale, no drawer", false, &kBigCashSale, false},
  };
  for (const auto& c : kCases) {
    StoreSalesWithDayTotals({StoredSale("ADAMS", 10)});
    SetPrinter(c.drawer ? std::vector<std::string>{"escpos", "42", "--drawer"}
                        : std::vector<std::string>{"escpos", "42"});
    Script script = ToEntry();
    Answers(script, *c.sale).Type("P");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    const std::vector<std::string> commands = CommandsOf(DecodeEscPos(device().printed()));
    ASSERT_GE(commands.size(), 3u) << c.what;
    EXPECT_EQ(commands.back(), kFeedAndPartialCut) << c.what;
    const bool pulsed = commands.size() == 4 && commands[2].starts_with(kDrawerPulse + " ");
    EXPECT_EQ(pulsed, c.opens) << c.what;
    EXPECT_EQ(commands.size(), c.opens ? 4u : 3u) << c.what;
  }

  // Prints reached from the record screens never open it, of a cash sale
  // neither: its money was taken when it was sold.
  SalesRecord cash = StoredSale("BAKER", 20);
  cash.CashFlag = "YES";
  cash.CardFlag = "NO";
  Script alteration = ToAlteration(1);
  // Enter keeps every stored answer: six customer fields, CASH?, the items.
  for (int i = 0; i < 6 + 1 + 2 * kItemLines; ++i) alteration.Type(kEnter);
  alteration.Type("P");
  const struct {
    const char* what;
    Script script;
  } kReprints[] = {
      {"a reprint and the listing", std::move(ToBrowsing().Type("PA"))},
      {"the receipt of an altered sale", std::move(alteration)},
  };
  for (const auto& reprint : kReprints) {
    StoreSalesWithDayTotals({cash, cash});
    SetPrinter({"escpos", "48", "--drawer"});
    EXPECT_EQ(Run(reprint.script), std::nullopt) << reprint.what;
    const std::vector<std::string> commands = CommandsOf(DecodeEscPos(device().printed()));
    EXPECT_NE(std::ranges::find(commands, kFeedAndPartialCut), commands.end())
        << reprint.what << ": printed";
    for (const std::string& command : commands) {
      EXPECT_FALSE(command.starts_with("ESC p")) << reprint.what;
    }
  }
}

TEST_F(ReceiptPrinterTest, CommandBytesInAStoredTextReachOnlyTheLinePrinter) {
  // A drawer kick and a full cut in a name: a damaged or hand-edited file,
  // since typed control keys never get into a field.
  const std::string commands = {'\x1b', 'p', '\0', '\x19', '\xfa', '\x1d', 'V', '\0'};
  SalesRecord sale = StoredSale("EVE" + commands + "N", 20);
  sale = DecodeSale(EncodeSale(sale));
  static const struct {
    const char* what;
    const char* keys;
  } kPrints[] = {
      {"a reprint and the listing", "121PA"},
      {"the date search's listing", "123Y\r2026\rA"},
  };
  for (const auto& print : kPrints) {
    StoreSalesWithDayTotals({sale});
    SetPrinter({"escpos", "32", "--drawer"});
    EXPECT_EQ(Run(Script().Type(print.keys)), std::nullopt) << print.what;
    const std::vector<Piece> pieces = DecodeEscPos(device().printed());
    for (const std::string& command : CommandsOf(pieces)) {
      EXPECT_TRUE(command == kInitialise || command == kCodePage437 ||
                  command == kFeedAndPartialCut)
          << print.what << ": " << command;
    }
    // Each control byte a visible "?"; 0xFA is a glyph of code page 437.
    EXPECT_NE(Flowing(LinesOf(pieces)).find("NAME - EVE?p??\xfa?V?N"), std::string::npos)
        << print.what;

    StoreSalesWithDayTotals({sale});
    SetPrinter({"line"});
    EXPECT_EQ(Run(Script().Type(print.keys)), std::nullopt) << print.what;
    EXPECT_NE(device().printed().find("NAME - " + sale.CustomerName + ", ADDRESS"),
              std::string::npos)
        << print.what << ": the line printer's bytes as they always were";
  }
}

TEST_F(ReceiptPrinterTest, EveryListingOfThreeSalesIsCutOnceAtItsEnd) {
  const std::vector<SalesRecord> sales = {StoredSale("SMITH", 10, "03-01-2026"),
                                          StoredSale("SMITH", 20, "03-02-2026"),
                                          StoredSale("SMITH", 30, "03-03-2026")};
  static const struct {
    const char* what;
    const char* keys;
    bool totals;
  } kListings[] = {
      {"all sales", "121A", true},
      {"the name search's matches", "122SMITH\rA", false},
      {"the date search's matches", "123Y\r2026\rA", false},
  };
  for (const auto& listing : kListings) {
    StoreSalesWithDayTotals(sales);
    SetPrinter({"escpos", "42"});
    EXPECT_EQ(Run(Script().Type(listing.keys)), std::nullopt) << listing.what;
    const std::vector<Piece> pieces = DecodeEscPos(device().printed());
    const auto cuts = std::ranges::count(CommandsOf(pieces), kFeedAndPartialCut);
    EXPECT_EQ(cuts, 1) << listing.what;
    EXPECT_EQ(pieces.back().command, kFeedAndPartialCut) << listing.what;
    const std::string text = Flowing(LinesOf(pieces));
    for (const char* sale : {"SALE # 1", "SALE # 2", "SALE # 3"}) {
      EXPECT_NE(text.find(sale), std::string::npos) << listing.what << ": " << sale;
    }
    EXPECT_EQ(text.find("GRAND TOTAL") != std::string::npos, listing.totals) << listing.what;
    if (listing.totals) {
      EXPECT_TRUE(text.ends_with("GRAND TOTAL OF SALES PLUS TAX: " + Amount(64.8)))
          << "the totals last";
    }
  }
}

TEST_F(ReceiptPrinterTest, PrinterFaultOnAnyPieceSendsItsRestAgainAndNothingTwice) {
  StoreSalesWithDayTotals({StoredSale("ADAMS", 10)});
  SetPrinter({"escpos", "32", "--drawer"});
  TextScreen at_message;
  const auto receipt = [&](int failing_send, std::size_t taken) {
    Script script = ToEntry();
    Answers(script, kBigCashSale);
    if (failing_send >= 0)
      script.Then([&, failing_send, taken] { device().FailPrinter(1, failing_send, taken); });
    script.Type("P").Then([&] { at_message = device().screen(); }).Type("x");
    EXPECT_EQ(Run(std::move(script)), std::nullopt);
    StoreSalesWithDayTotals({StoredSale("ADAMS", 10)});
    return device().printed();
  };
  const std::string whole = receipt(-1, 0);
  const std::vector<Piece> pieces = DecodeEscPos(whole);
  // The start is one send, each line one, the pulse one and the cut one.
  const int sends = static_cast<int>(pieces.size()) - 1;
  ASSERT_GT(sends, 6);
  static const struct {
    const char* what;
    int send;
    std::size_t taken;
  } kFaults[] = {
      {"the start, nothing taken", 0, 0},    {"the start, half taken", 0, 2},
      {"a line, part taken", 3, 5},          {"the pulse, part taken", sends - 2, 3},
      {"the cut, part taken", sends - 1, 1},
  };
  for (const auto& fault : kFaults) {
    const std::string printed = receipt(fault.send, fault.taken);
    EXPECT_EQ(device().printer_faults(), 1) << fault.what;
    EXPECT_EQ(at_message.TextAt(1, 7, 40), "Printer is NOT ON, or OUT OF PAPER. Chec")
        << fault.what;
    EXPECT_EQ(printed, whole) << fault.what;
    EXPECT_EQ(Text(1, 1, 80), std::string(80, ' ')) << fault.what << ": the message taken off";
  }
}

}  // namespace
}  // namespace tillbok
