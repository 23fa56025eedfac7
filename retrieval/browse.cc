/*
 * Steps through the stored sales one at a time, each function returning the step to run next.
 * BrowseStart opens the sales file and sets CurrentSale to 1, ShowSale reads and shows that sale,
 * and BrowseKeys moves CurrentSale and returns to ShowSale. The name search shares BrowseKeys:
 * NameStep "1" says that a match is on the screen. EntryMode holds the last key, and "A" in it
 * keeps a listing going.
 */
#include <string>

#include "program/sales_record.h"
#include "retrieval/record_print.h"
#include "retrieval/record_screen.h"
#include "retrieval/retrieval_screens.h"
#include "retrieval/scan.h"

namespace tillbok {

namespace {

constexpr std::string_view kRetrieveImage = "SALES.RET";
constexpr std::string_view kListingAll = "A";

}  // namespace

Step BrowseStart(Program& program) {
  program.console.ShowScreen(kRetrieveImage, Placement::kTopLeft);
  ShowCompanyName(program);
  TotalsLine(program);
  program.record_file.emplace(program.console, kSalesFile);
  program.state.CurrentSale = 1;
  return Step::kShowSale;
}

Step ShowSale(Program& program) {
  State& state = program.state;
  ReadIntoBuffer(program, state.CurrentSale);
  if (IsFreeRecord(state.SaleBuffer)) {
    // With 5 sales stored, a listing ends when sale 6 reads as free: the totals follow sale 5 on
    // paper. EntryMode must be cleared after this test and before RecordView, or sale 5 would be
    // printed again and the listing would never stop.
    if (state.EntryMode == kListingAll) TotalsReport(program);
    state.EntryMode.clear();
    LastRecordNotice(program);
    state.CurrentSale -= 1;
    // With no sale stored there is nothing to step back to: record 0 does not
    // exist, and the screen shows an empty sale 0.
    if (state.CurrentSale >= 1) {
      ReadIntoBuffer(program, state.CurrentSale);
    } else {
      state.SaleBuffer = DecodeSale(std::string(kSalesRecordLength, '\0'));
    }
  }
  RecordView(program);
  if (state.EntryMode == kListingAll) return RecordPrint(program);
  return Step::kBrowseKeys;
}

Step BrowseKeys(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  // A listing of all sales (or all name matches) goes on without a key.
  if (state.EntryMode == kListingAll) {
    ++state.CurrentSale;
    return state.NameSearchMode == "1" ? Step::kNameScanStep : Step::kShowSale;
  }
  for (;;) {
    const Key key = console.WaitKey();
    // Stored before any test because the name scan takes its direction, and whether it is listing,
    // from EntryMode.
    state.EntryMode = key;
    console.Chirp();
    const bool no_sale = state.CurrentSale < 1;
    if (key == "C" && !no_sale) return Step::kEntrySetUp;
    if (key == "M") return Step::kMainMenu;
    // The name-search cases come before the plain arrows, which would show the neighbouring sale
    // whether it matches or not. CurrentSale moves first so that the scan does not find the match
    // already showing.
    if (StepsOn(key) && state.NameStep == "1") {
      state.NameStep.clear();
      ++state.CurrentSale;
      return Step::kNameScanStep;
    }
    if (StepsBack(key) && state.NameStep == "1" && state.CurrentSale > 1) {
      state.NameStep.clear();
      --state.CurrentSale;
      return Step::kNameScanStep;
    }
    if (StepsBack(key) && state.NameStep == "1") {
      state.NameStep = "2";
      return Step::kNameScanStepWithoutRead;
    }
    if (key == "P" && !no_sale) return RecordPrint(program);
    if (key == "A") {
      state.CurrentSale = 1;
      return state.NameSearchMode == "1" ? Step::kNameScanStep : Step::kShowSale;
    }
    if (key == "Q") return Step::kQuit;
    // Holds for the empty sale 0 too, so CurrentSale never goes below 0 here.
    if (StepsBack(key) && state.CurrentSale <= 1) {
      FirstRecordNotice(program);
      RecordView(program);
      continue;
    }
    if (StepsBack(key)) {
      --state.CurrentSale;
      return Step::kShowSale;
    }
    if (StepsOn(key)) {
      ++state.CurrentSale;
      return Step::kShowSale;
    }
    if (key == "2") {
      state.NameSearchMode = "1";
      return Step::kNamePrompt;
    }
    console.Beep();
    EntryErrorBox(program, 4);
  }
}

}  // namespace tillbok
