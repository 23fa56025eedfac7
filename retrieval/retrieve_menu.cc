/*
 * Offers the ways into the stored sales and loops until a key in the table gives the next step.
 * The name and date choices also set a mode mark that later steps read.
 */
#include "program/key_choice.h"
#include "retrieval/record_screen.h"
#include "retrieval/retrieval_screens.h"

namespace tillbok {

namespace {

constexpr std::string_view kRetrieveImage = "SALES.RET";

void EnterNameSearch(Program& program) { program.state.NameSearchMode = "1"; }
// RecordPrint reads this mark to test DateKey for a listing and to return to the date search's
// keys.
void EnterDateSearch(Program& program) { program.state.DateSearchMode = "1"; }

constexpr KeyRules kRetrieveRules{KeyRules::Chirp::kChosenKeys, 1};
constexpr KeyChoice kRetrieveChoices[] = {
    {"Q", Step::kQuit, nullptr, true},
    {"M", Step::kMainMenu},
    {"1", Step::kBrowseStart},
    {"2", Step::kNamePrompt, EnterNameSearch},
    {"3", Step::kDatePrompt, EnterDateSearch},
};

}  // namespace

Step RetrieveMenu(Program& program) {
  Console& console = program.console;
  for (;;) {
    console.ShowScreen(kRetrieveImage, Placement::kTopLeft);
    ShowCompanyName(program);
    TotalsLine(program);
    const Key key = console.WaitKey();
    if (const auto next = AnswerKey(program, key, kRetrieveChoices, kRetrieveRules)) return *next;
    console.SetColour(15, 4);
    console.PrintAt(1, 13, " PRESS Q TO QUIT, M FOR MAIN MENU, 1 OR 2 TO RETRIEVE!  ",
                    LineEnd::kYes);
    // The next round draws the whole screen again, which removes the message, so the wait must
    // come first.
    console.Pause(4);
  }
}

}  // namespace tillbok
