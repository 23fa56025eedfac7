/*
 * Checks the running figures on real files in a temporary folder, both in State and byte for byte
 * on disk. State is first given values that the files do not hold, so a skipped read or write
 * shows in the comparison. Tables of cases use a fresh TestProgram for each row, which keeps the
 * State, the files and any fatal stop of one row out of the next. The last test reads the text
 * screen instead of a file.
 */
#include "records/running_totals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "program/sales_record.h"
#include "records/sales_file.h"
#include "tests/program_fixture.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

TEST(RunningTotalsTest, FirstRunCreatesEmptyFilesThatReadAsZeros) {
  TestProgram test;
  State& state = test.program.state;
  // Every figure starts at 5, so the zeros expected below must come from the reads.
  state.DaySalesTotal = state.DayTaxTotal = state.ExemptTotal = state.LastSavedAmount = 5;
  state.DaySaleCount = 5;
  state.LastSavedSale = 5;
  ReadDayTotals(test.program);
  ReadExemptTotal(test.program);
  ReadLastSaved(test.program);
  EXPECT_EQ(state.DaySalesTotal, 0);
  EXPECT_EQ(state.DaySaleCount, 0);
  EXPECT_EQ(state.DayTaxTotal, 0);
  EXPECT_EQ(state.ExemptTotal, 0);
  EXPECT_EQ(state.LastSavedAmount, 0);
  EXPECT_EQ(state.LastSavedSale, 0);
  for (const char* name : {"DAYTOTAL.REC", "EXEMPT1.REC", "LASTDOLL.REC"}) {
    ASSERT_TRUE(fs::exists(test.dir.path() / name)) << name;
    // Reading creates the file but stores no record in it, so its length stays 0.
    EXPECT_EQ(fs::file_size(test.dir.path() / name), 0u) << name;
  }
  EXPECT_FALSE(test.program.record_file.has_value());
}

TEST(RunningTotalsTest, DayTotalsAreAddedToWrittenAndReadBack) {
  TestProgram test;
  State& state = test.program.state;
  state.DaySalesTotal = 100;
  // The two tax sums start apart: 8 plus 0.5 gives the 8.5 expected below, while a sum built on
  // DayTaxTotal would give 3.5.
  state.WorkTaxTotal = 8;
  state.DayTaxTotal = 3;
  state.NewSaleNumber = 6;
  UpdateDayTotals(test.program, 10.5, 0.5);
  EXPECT_EQ(state.DaySalesTotal, 110.5);
  EXPECT_EQ(state.WorkTaxTotal, 8.5);
  EXPECT_EQ(ReadBytes(test.dir.path() / "DAYTOTAL.REC"),
            Bytes("00 00 00 00 00 A0 5B 40 20 20 20 20 "    // 110.5
                  "00 00 C0 40 20 "                         // sale 6
                  "00 00 00 00 00 00 21 40 20 20 20 20"));  // 8.5

  // The assignment replaces the contents of the same object, so the reference `state` stays valid
  // and the figures below come from the file alone.
  test.program.state = State{};
  ReadDayTotals(test.program);
  EXPECT_EQ(state.DaySalesTotal, 110.5);
  EXPECT_EQ(state.DaySaleCount, 6);
  EXPECT_EQ(state.DayTaxTotal, 8.5);
}

// A single can hold fractions, NaN and numbers beyond 16 bits. The cases go through ReadLastSaved,
// whose count is decoded by the same function as the one in the day totals.
TEST(RunningTotalsTest, CountsAreRoundedAndRefusedBeyondSixteenBits) {
  static const struct {
    const char* name;
    std::string_view count;
    int expected;  // 0: "Overflow"
  } kCases[] = {
      {"6.4 rounds down", "CD CC CC 40 20", 6},
      {"6.6 rounds up", "33 33 D3 40 20", 7},
      {"-3", "00 00 40 C0 20", -3},
      {"32767", "00 FE FF 46 20", 32767},
      {"40000", "00 40 1C 47 20", 0},
      {"NaN", "00 00 C0 7F 20", 0},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    // Twelve zero bytes fill the amount field, so the count lands at offset 12, where
    // kLastSavedSale begins.
    WriteBytes(test.dir.path() / "LASTDOLL.REC", std::string(12, '\0') + Bytes(c.count));
    if (c.expected == 0) {
      EXPECT_EQ(FatalMessage(test.program, [&] { ReadLastSaved(test.program); }), "Overflow")
          << c.name;
    } else {
      ReadLastSaved(test.program);
      EXPECT_EQ(test.program.state.LastSavedSale, c.expected) << c.name;
    }
  }
}

TEST(RunningTotalsTest, ExemptTotalFollowsTheTableAndIsWrittenOnlyWhereItSays) {
  // The stored total differs from the one in memory, and its blanks are
  // marked, so a write shows in the file.
  const std::string stored = EncodeReal(100) + "####";
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Each row starts from a total of 50 in memory. `written` is kept apart from `expected` because
  // the total can stay at 50 while the file is still rewritten, as for a new exempt sale of 0.
  static const struct {
    const char* name;
    const char* entry_mode;
    double old_sub_total, old_sales_tax;  // of stored sale 2, when altered
    double sub_total, sales_tax;
    double expected;
    bool written;
  } kCases[] = {
      {"new taxed sale", "", 0, 0, 10, 0.8, 50, false},
      {"new exempt sale", "", 0, 0, 10, 0, 60, true},
      {"new exempt sale of 0", "", 0, 0, 0, 0, 50, true},
      {"new taxed refund", "", 0, 0, -10, -0.8, 50, false},
      {"lower-case c is a new sale", "c", 0, 0, 10, 0, 60, true},
      {"taxed stays taxed", "C", 10, 0.8, 12, 0.96, 50, false},
      {"taxed refund stays taxed", "C", -10, -0.8, -12, -0.96, 50, false},
      {"taxed becomes exempt", "C", 10, 0.8, 12, 0, 62, true},
      {"exempt becomes taxed", "C", 10, 0, 12, 0.96, 40, true},
      {"exempt, same subtotal", "C", 10, 0, 10, 0, 50, false},
      {"exempt, lower subtotal", "C", 10, 0, 8, 0, 48, true},
      {"exempt, higher subtotal", "C", 10, 0, 12, 0, 52, true},
      // A damaged record's infinite subtotal counts as 0.
      {"exempt of an infinite subtotal becomes taxed", "C", kInf, 0, 12, 0.96, 50, true},
      {"exempt of an infinite subtotal stays exempt", "C", kInf, 0, 12, 0, 62, true},
      {"exempt of a NaN subtotal, now 0", "C", kNaN, 0, 0, 0, 50, false},
      {"taxed at NaN becomes exempt", "C", 10, kNaN, 12, 0, 62, true},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    Program& program = test.program;
    SalesRecord old;
    old.SaleDate = "12-23-2026";
    WriteSale(program, 1, old);
    old.SubTotal = c.old_sub_total;
    old.SalesTax = c.old_sales_tax;
    WriteSale(program, 2, old);
    // An alteration is compared with this buffer and not with SALES.REC, so it gets the same
    // amounts as stored sale 2.
    program.state.SaleBuffer = old;
    // Kept for the last check: the update must leave the sales file as it was, byte for byte.
    const std::string sales = ReadBytes(test.dir.path() / "SALES.REC");
    WriteBytes(test.dir.path() / "EXEMPT1.REC", stored);
    program.state.ExemptTotal = 50;
    program.state.EntryMode = c.entry_mode;
    program.state.CurrentSale = 2;

    UpdateExemptTotal(program, c.sub_total, c.sales_tax);

    EXPECT_EQ(program.state.ExemptTotal, c.expected) << c.name;
    // A write puts 4 blanks behind the number. Without one the 100 and its "####" survive, which
    // tells an untouched file from one rewritten with an unchanged total.
    EXPECT_EQ(ReadBytes(test.dir.path() / "EXEMPT1.REC"),
              c.written ? EncodeReal(c.expected) + "    " : stored)
        << c.name;
    EXPECT_EQ(ReadBytes(test.dir.path() / "SALES.REC"), sales) << c.name;
  }
}

// CurrentSale is 3 and NewSaleNumber is 6, so the number in the file shows which of the two
// EntryMode selected.
TEST(RunningTotalsTest, LastSavedRecordsTheNewOrTheAlteredSaleAndIsReadBack) {
  static const struct {
    const char* entry_mode;
    int expected_sale;
    std::string_view sale_bytes;
  } kCases[] = {
      {"", 6, "00 00 C0 40 20"},
      {"C", 3, "00 00 40 40 20"},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    State& state = test.program.state;
    state.EntryMode = c.entry_mode;
    state.CurrentSale = 3;
    state.NewSaleNumber = 6;
    state.LastSavedAmount = 10.5;
    // Neither 3 nor 6, so the expected sale can appear here only through the reread inside
    // WriteLastSaved.
    state.LastSavedSale = -1;
    WriteLastSaved(test.program);
    EXPECT_EQ(ReadBytes(test.dir.path() / "LASTDOLL.REC"),
              Bytes("00 00 00 00 00 00 25 40 20 20 20 20") + Bytes(c.sale_bytes))
        << "mode " << c.entry_mode;
    EXPECT_EQ(state.LastSavedSale, c.expected_sale) << "read back, mode " << c.entry_mode;
    EXPECT_EQ(state.LastSavedAmount, 10.5);
    EXPECT_EQ(state.CurrentSale, 3);

    state = State{};
    ReadLastSaved(test.program);
    EXPECT_EQ(state.LastSavedSale, c.expected_sale);
    EXPECT_EQ(state.LastSavedAmount, 10.5);
  }
}

// The number starts at column 61 and the amount at column 66. " 12 " takes columns 61 to 64 and
// leaves 65 alone, while the digits of 1234 reach column 65, so no gap is left to check.
TEST(RunningTotalsTest, LastSavedLineIsWrittenOnRowTen) {
  static const struct {
    int sale;
    double amount;
    std::string_view number;  // columns 61 on
    std::string_view amount_text;
  } kCases[] = {
      {0, 0, " 0 ", "$        0.00"},
      {12, 10.5, " 12 ", "$       10.50"},
      {1234, 1234.5, " 1234", "$    1,234.50"},
  };
  for (const auto& c : kCases) {
    TestProgram test;
    Console& console = test.program.console;
    // The line is printed in other colours, so a cell that still has Attribute(0, 7) was not
    // written.
    console.SetColour(0, 7);
    console.ClearScreen();
    test.program.state.LastSavedSale = c.sale;
    test.program.state.LastSavedAmount = c.amount;
    ShowLastSaved(test.program);
    const TextScreen& screen = console.screen();
    EXPECT_EQ(screen.TextAt(10, 42, 19), " Last Saved: Sale #") << c.sale;
    EXPECT_EQ(screen.TextAt(10, 61, static_cast<int>(c.number.size())), c.number) << c.sale;
    EXPECT_EQ(screen.TextAt(10, 66, 13), c.amount_text) << c.sale;
    // The 13 characters of the amount end at column 78, so columns 79 and 80 stay blank.
    EXPECT_EQ(screen.TextAt(10, 79, 2), "  ") << c.sale;
    for (int column = 42; column <= 60; ++column) {
      EXPECT_EQ(screen.AttributeAt(10, column), Attribute(14, 1)) << c.sale << " col " << column;
    }
    const int number_end = 61 + static_cast<int>(c.number.size());
    for (int column = 61; column < number_end; ++column) {
      EXPECT_EQ(screen.AttributeAt(10, column), Attribute(15, 1)) << c.sale << " col " << column;
    }
    for (int column = number_end; column < 66; ++column) {
      EXPECT_EQ(screen.AttributeAt(10, column), Attribute(0, 7)) << "left alone, col " << column;
    }
    for (int column = 66; column <= 78; ++column) {
      EXPECT_EQ(screen.AttributeAt(10, column), Attribute(15, 1)) << c.sale << " col " << column;
    }
    EXPECT_EQ(screen.AttributeAt(10, 79), Attribute(0, 7)) << c.sale;
  }
}

}  // namespace
}  // namespace tillbok
