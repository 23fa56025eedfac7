/*
 * Decides from EntryMode and OptionKey what an empty answer falls back on, and turns a typed leave
 * key into the next step.
 */
#include "entry/form_pass.h"

namespace tillbok {

Pass CurrentPass(const State& state) {
  // Tested before OptionKey, which still holds "R" after a redo within an alteration.
  if (state.EntryMode == "C") return Pass::kAlteration;
  if (state.OptionKey == "R") return Pass::kRedo;
  return Pass::kFirst;
}

const SalesRecord* EmptyAnswerSource(const State& state) {
  switch (CurrentPass(state)) {
    case Pass::kAlteration:
      return &state.SaleBuffer;
    case Pass::kRedo:
      return &state.RedoAnswer;
    case Pass::kFirst:
      break;
  }
  return nullptr;
}

std::optional<Step> LeaveKey(const std::string& answer, bool any_case) {
  if (answer == "Q" || (any_case && answer == "q")) return Step::kQuit;
  if (answer == "M" || (any_case && answer == "m")) return Step::kMainMenu;
  return std::nullopt;
}

}  // namespace tillbok
