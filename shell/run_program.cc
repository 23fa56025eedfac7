#include "shell/run_program.h"

#include "console/program_end.h"
#include "entry/alteration.h"
#include "entry/entry_screens.h"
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
    {Step::kQuit, Quit},
};

StepFunction FindStep(Step step) {
  for (const auto& entry : kSteps) {
    if (entry.step == step) return entry.run;
  }
  return nullptr;
}

}  // namespace

ProgramOutcome RunProgram(Device& device, const std::filesystem::path& data_dir) {
  Program program(device, data_dir);
  try {
    Step step = Step::kStart;
    for (;;) {
      const StepFunction run = FindStep(step);
      // A screen this build does not have yet ends the run as a quit would.
      if (run == nullptr) program.console.QuitProgram();
      step = run(program);
    }
  } catch (const ProgramEnd& end) {
    return {end.status, end.report};
  }
}

}  // namespace tillbok
