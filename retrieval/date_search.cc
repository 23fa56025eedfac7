#include "retrieval/date_search.h"

#include <string>

#include "console/typed_entry.h"
#include "program/sales_record.h"
#include "records/sales_file.h"
#include "retrieval/record_print.h"
#include "retrieval/record_screen.h"
#include "retrieval/scan.h"

namespace tillbok {

namespace {

constexpr std::string_view kPromptImage = "DATE.000";
constexpr std::string_view kMatchImage = "DATE.001";
constexpr std::string_view kListingAll = "A";

constexpr struct {
  std::string_view mode;
  std::string_view caption;
} kModes[] = {
    {"MO", "MONTH ONLY"},
    {"MD", "MONTH AND DAY"},
    {"MDY", "MONTH, DAY AND YEAR"},
    {"Y", "YEAR ONLY"},
};

// Shows the match in the record buffer; while all matches are listed, on the
// screen already showing and printed too.
Step ShowMatch(Program& program) {
  State& state = program.state;
  state.DateEndReached.clear();
  if (state.DateStartReached == 1) {
    FirstRecordNotice(program);
    state.DateStartReached = 0;
  }
  if (state.DateKey != kListingAll) {
    program.console.ShowScreen(kMatchImage);
    TotalsLine(program);
    ShowCompanyName(program);
  }
  RecordView(program);
  if (state.DateKey == kListingAll) return RecordPrint(program);
  return Step::kDateKeys;
}

// Moves to the next sale to look at: back towards the last match after the
// end of the sales was met, forward otherwise.
void StepOn(State& state) {
  if (state.DateEndReached == "1") {
    --state.CurrentSale;
  } else {
    ++state.CurrentSale;
  }
}

// Looks at sale CurrentSale and on from there until a match, or the end of
// the stored sales. With `step_first` it moves on before the first look.
Step Scan(Program& program, bool step_first) {
  Console& console = program.console;
  State& state = program.state;
  if (step_first) StepOn(state);
  for (;;) {
    const bool back =
        state.DateStartReached != 1 && (StepsBack(state.DateKey) || state.DateEndReached == "1");
    const int found =
        state.CurrentSale < 1
            ? 0
            : WalkSales(*program.record_file, state.CurrentSale, back ? -1 : 1,
                        [&](const WalkedSale& sale) {
                          return IsFreeRecordBytes(sale.bytes) ||
                                 DateMatches(state.DateMode,
                                             sale.bytes.substr(sales_fields::kSaleDate.offset,
                                                               sales_fields::kSaleDate.width),
                                             state.DateEntry);
                        });
    if (found == 0) {
      // Back past sale 1 with no match: on to the first match, from sale 2.
      if (StepsBack(state.DateKey) && state.DateStartReached != 1) {
        state.CurrentSale = 2;
        state.DateStartReached = 1;
        continue;
      }
      // Only a changed file could leave no match to come back to.
      return Step::kDatePrompt;
    }
    state.CurrentSale = found;
    ReadIntoBuffer(program, found);
    if (!IsFreeRecord(state.SaleBuffer)) {
      state.DateMatchFound = "1";
      return ShowMatch(program);
    }
    if (state.DateMatchFound != "1") {
      console.Beep();
      console.SetColour(15, 4);
      console.PrintAt(20, 38, " NO MATCHING DATES! ", LineEnd::kYes);
      console.Pause(2);
      state.DateKey.clear();
      return Step::kDatePrompt;
    }
    if (state.DateKey == kListingAll) ListingEnd(program);
    LastRecordNotice(program);
    state.DateEndReached = "1";
    state.DateKey.clear();
    StepOn(state);
  }
}

// Asks the mode until one of the four (or "Q", "M") is typed; the caption is
// then shown. A step when the prompt is left.
std::optional<Step> AskMode(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  for (;;) {
    console.SetColour(14, 1);
    console.PrintAt(14, 17, "__", LineEnd::kYes);
    state.DateMode = AskLineAtMark(console, 14, 16, 12, LineEnd::kYes);
    for (const auto& mode : kModes) {
      if (state.DateMode != mode.mode) continue;
      state.DateCaption = mode.caption;
      console.SetColour(14, 1);
      console.PrintAt(16, 48, state.DateCaption, LineEnd::kYes);
      return std::nullopt;
    }
    if (state.DateMode == "Q") return Step::kQuit;
    if (state.DateMode == "M") return Step::kMainMenu;
    console.Beep();
    console.SetColour(1, 1);
    console.PrintAt(14, 16, std::string(12, ' '), LineEnd::kYes);
    console.SetColour(15, 4);
    console.PrintAt(14, 30, " BAD ENTRY ", LineEnd::kYes);
    console.Pause(2);
    console.SetColour(1, 1);
    console.PrintAt(14, 29, std::string(12, ' '), LineEnd::kYes);
  }
}

}  // namespace

bool DateMatches(std::string_view mode, std::string_view sale_date, std::string_view typed) {
  const auto first = [&](std::size_t length) {
    return typed.size() >= length && sale_date.substr(0, length) == typed.substr(0, length);
  };
  if (mode == "MO") return first(2);
  if (mode == "MD") return first(5);
  if (mode == "MDY") return first(10);
  if (mode == "Y") return sale_date.size() >= 4 && sale_date.substr(sale_date.size() - 4) == typed;
  return false;
}

Step DatePrompt(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  state.DateMatchFound.clear();
  console.ShowScreen(kPromptImage);
  ShowCompanyName(program);
  TotalsLine(program);
  if (const auto leave = AskMode(program)) return *leave;
  state.DateEntry = AskLineAtMark(console, 20, 27, 12, LineEnd::kYes);
  program.record_file.emplace(console, kSalesFile);
  state.CurrentSale = 1;
  return Scan(program, false);
}

Step DateKeys(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  if (state.DateKey == kListingAll) return Scan(program, true);
  for (;;) {
    state.DateKey = console.WaitKey();
    const Key& key = state.DateKey;
    console.Chirp();
    if (key == "M") return Step::kMainMenu;
    if (key == "2") return Step::kDatePrompt;
    if (key == "C") return Step::kEntrySetUp;
    if (StepsOn(key)) return Scan(program, true);
    if (StepsBack(key) && state.CurrentSale > 1) {
      state.DateEndReached.clear();
      --state.CurrentSale;
      return Scan(program, false);
    }
    if (StepsBack(key)) {
      FirstRecordNotice(program);
      state.DateEndReached.clear();
      RecordView(program);
      continue;
    }
    if (key == "P") return RecordPrint(program);
    if (key == "A") {
      state.CurrentSale = 1;
      return Scan(program, false);
    }
    if (key == "Q") return Step::kQuit;
    console.Beep();
    EntryErrorBox(program, 3);
  }
}

}  // namespace tillbok
