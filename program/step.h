#pragma once

namespace tillbok {

// The screens and entry points that control passes between. A step runs
// until it knows where control goes and returns the name of the next step;
// only the step loop knows which function runs each one.
enum class Step {
  kStart,
  kOpeningScreen,
  kMainMenu,
  kExtraScreen,
  kTaxRateScreen,
  kNewTaxRate,
  kCompanyNameScreen,
  kNewCompanyName,
  kEntrySetUp,
  kEntryForm,
  kOptionsLine,
  kRestoreAlteredTotals,
  kRetrieveMenu,
  kBrowseStart,
  kShowSale,
  kBrowseKeys,
  kNamePrompt,
  kNameScanStart,
  kNameScanStep,
  kNameScanStepWithoutRead,
  kDatePrompt,
  kDateKeys,
  kManual,
  kQuit,
  kLast = kQuit,  // keep last: the step loop's table has one row per step
};

}  // namespace tillbok
