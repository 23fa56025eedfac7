/*
 * Scans the menu's table for the first row with the key, sounding the answer before the row's
 * `before` runs, so the clerk hears it even when that work takes time.
 */
#include "program/key_choice.h"

namespace tillbok {

std::optional<Step> AnswerKey(Program& program, const Key& key, std::span<const KeyChoice> choices,
                              KeyRules rules) {
  Console& console = program.console;
  if (rules.chirp == KeyRules::Chirp::kEveryKey) console.Chirp();
  for (const KeyChoice& choice : choices) {
    if (key != choice.key) continue;
    if (rules.chirp == KeyRules::Chirp::kChosenKeys && !choice.silent) console.Chirp();
    if (choice.before != nullptr) choice.before(program);
    return choice.next;
  }
  for (int beep = 0; beep < rules.wrong_key_beeps; ++beep) console.Beep();
  return std::nullopt;
}

}  // namespace tillbok
