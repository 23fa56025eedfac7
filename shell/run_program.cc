/*
 * Drives the register as a loop over steps: each step function works on the one shared Program and
 * returns the step to run next. A table indexed by step number supplies the function. The loop
 * ends only by an exception; a ProgramEnd becomes the outcome, which EndNotice puts into words.
 */
#include "shell/run_program.h"

#include <iterator>

#include "console/program_end.h"
#include "entry/alteration.h"
#include "entry/entry_screens.h"
#include "manual/manual.h"
#include "program/program.h"
#include "program/step.h"
#include "retrieval/date_search.h"
#include "retrieval/name_search.h"
#include "retrieval/retrieval_screens.h"
#include "settings/settings_screens.h"
#include "shell/main_menu.h"
#include "shell/start.h"

namespace tillbok {

namespace {

using StepFunction = Step (*)(Program&);

// Needs no return value: QuitProgram does not come back, and the ProgramEnd it raises is caught in
// RunProgram.
Step Quit(Program& program) { program.console.QuitProgram(); }

constexpr struct {
  Step step;
  StepFunction run;
} kSteps[] = {
    {Step::kStart, Start},
    {Step::kOpeningScreen, OpeningScreen},
    {Step::kMainMenu, MainMenu},
    {Step::kExtraScreen, ExtraScreen},
    {Step::kTaxRateScreen, TaxRateScreen},
    {Step::kNewTaxRate, NewTaxRate},
    {Step::kCompanyNameScreen, CompanyNameScreen},
    {Step::kNewCompanyName, NewCompanyName},
    {Step::kEntrySetUp, EntrySetUp},
    {Step::kEntryForm, EntryFormPass},
    {Step::kOptionsLine, OptionsLine},
    {Step::kRestoreAlteredTotals, RestoreAlteredTotals},
    {Step::kRetrieveMenu, RetrieveMenu},
    {Step::kBrowseStart, BrowseStart},
    {Step::kShowSale, ShowSale},
    {Step::kBrowseKeys, BrowseKeys},
    {Step::kNamePrompt, NamePrompt},
    {Step::kNameScanStart, NameScanStart},
    {Step::kNameScanStep, NameScanStep},
    {Step::kNameScanStepWithoutRead, NameScanStepWithoutRead},
    {Step::kDatePrompt, DatePrompt},
    {Step::kDateKeys, DateKeys},
    {Step::kManual, Manual},
    {Step::kQuit, Quit},
};

// The table lists every step once, in the order of their names, so a step's
// function is found by its number; the build fails when a step lacks one.
constexpr bool EveryStepInOrder() {
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    if (kSteps[i].step != static_cast<Step>(i)) return false;
  }
  // The loop above cannot see a table that stops early: without the kQuit entry every index would
  // still fit, but the last step would be kManual.
  return kSteps[std::size(kSteps) - 1].step == Step::kLast;
}
static_assert(EveryStepInOrder());

// The index is not checked at run time; it relies on the assertion above and on steps being named
// values of Step.
StepFunction FindStep(Step step) { return kSteps[static_cast<std::size_t>(step)].run; }

}  // namespace

ProgramOutcome RunProgram(Device& device, const std::filesystem::path& data_dir,
                          const std::filesystem::path& images_dir) {
  // Declared outside the try block so that its console can still be asked for the printer fault in
  // the handler.
  Program program(device, data_dir, images_dir);
  try {
    Step step = Step::kStart;
    for (;;) {
      // A step returns before the next one starts, so the stack does not grow however long the
      // register runs.
      step = FindStep(step)(program);
    }
  } catch (const ProgramEnd& end) {
    return {end.status, end.report, end.cause, end.cut_off, program.console.printer_fault()};
  }
}

std::string EndNotice(const ProgramOutcome& outcome) {
  std::string notice;
  for (const std::string& line :
       {outcome.report, outcome.cause, outcome.cut_off,
        outcome.printer_fault.empty() ? "" : "the printer failed: " + outcome.printer_fault}) {
    // Empty texts are skipped, so a quit with nothing to tell gives an empty notice.
    if (!line.empty()) notice += "tillbok: " + line + "\n";
  }
  return notice;
}

}  // namespace tillbok
