#include "retrieval/name_search.h"

#include <string>

#include "console/typed_entry.h"
#include "program/record_io.h"
#include "program/sales_record.h"
#include "records/sales_file.h"
#include "retrieval/record_print.h"
#include "retrieval/record_screen.h"
#include "retrieval/scan.h"
#include "store/search_name_file.h"

namespace tillbok {

namespace {

constexpr std::string_view kPromptImage = "SALES.NAM";
constexpr std::string_view kMatchImage = "SALES.NM2";

// Written over the name's place for 2 seconds, after the cut of a listing
// of the matches; then the scan starts again from sale 1, or the prompt
// comes back when nothing was found.
Step EndMessage(Program& program, std::string_view text) {
  Console& console = program.console;
  if (program.state.EntryMode == "A") ListingEnd(program);
  console.Beep();
  console.SetColour(15, 4);
  console.PrintAt(11, 19, text, LineEnd::kYes);
  console.Pause(2);
  program.state.EntryMode.clear();
  return Step::kNameScanStart;
}

// The scan from sale CurrentSale in the direction of the last key, to the
// first sale that is free or a match; `read` is false only when the left
// arrow was pressed on sale 1, which is then not read again.
Step Scan(Program& program, bool read) {
  State& state = program.state;
  if (read) {
    const int found =
        WalkSales(*program.record_file, state.CurrentSale, StepsBack(state.EntryMode) ? -1 : 1,
                  [&](const WalkedSale& sale) {
                    return IsFreeRecordBytes(sale.bytes) ||
                           sale.bytes.substr(sales_fields::kCustomerName.offset,
                                             sales_fields::kCustomerName.width) == state.SearchName;
                  });
    if (found == 0) {
      // Back past sale 1 without a match.
      state.CurrentSale = 1;
      state.NameStep = "2";
    } else {
      state.CurrentSale = found;
      ReadIntoBuffer(program, found);
    }
  }
  if (state.NameStep == "2") {
    state.NameStep.clear();
    return EndMessage(program, "  NO MORE MATCHES!  ");
  }
  const bool free = IsFreeRecord(state.SaleBuffer);
  if (free && state.NameMatchFound != "1") return EndMessage(program, " NO MATCHING NAMES! ");
  if (free) return EndMessage(program, " NO MORE MATCHES!   ");
  // A match.
  if (state.EntryMode == "A") return RecordPrint(program);
  state.NameMatchFound = "1";
  state.NameStep = "1";
  program.console.ShowScreen(kMatchImage);
  TotalsLine(program);
  ShowCompanyName(program);
  RecordView(program);
  return Step::kBrowseKeys;
}

}  // namespace

Step NamePrompt(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  for (;;) {
    console.ShowScreen(kPromptImage, Placement::kTopLeft);
    ShowCompanyName(program);
    TotalsLine(program);
    state.NameEntry = AskLineAtMark(console, 11, 19, 28, LineEnd::kYes);
    if (state.NameEntry == "Q") return Step::kQuit;
    if (state.NameEntry == "M") return Step::kMainMenu;
    if (!state.NameEntry.empty()) return Step::kNameScanStart;
    console.Beep();
    console.SetColour(15, 4);
    console.PrintAt(11, 19, " PLEASE ENTER NAME! ", LineEnd::kYes);
    console.Pause(2);
    console.SetColour(1, 1);
    console.PrintAt(11, 19, std::string(kSearchNameLength, ' '), LineEnd::kYes);
  }
}

Step NameScanStart(Program& program) {
  State& state = program.state;
  if (state.NameMatchFound == "1") {
    // After an end message: the same name again from sale 1.
    state.NameMatchFound.clear();
  } else if (!state.SearchName.empty()) {
    // The last scan found nothing.
    state.SearchName.clear();
    return Step::kNamePrompt;
  }
  std::string record(kSearchNameLength, ' ');
  SetField(record, kSearchNameField, state.NameEntry);
  WriteRecordOf(program, kSearchNameFile, record);
  state.SearchName = record;
  program.record_file.emplace(program.console, kSalesFile);
  state.CurrentSale = 1;
  return Scan(program, true);
}

Step NameScanStep(Program& program) { return Scan(program, true); }

Step NameScanStepWithoutRead(Program& program) { return Scan(program, false); }

}  // namespace tillbok
