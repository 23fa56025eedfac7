#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/keys.h"
#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// How a menu acknowledges keys: with the chirp for every key before it is
// looked at, or only for the keys it takes; and how many beeps answer a key
// it does not take (its notice, if any, is the screen's own).
struct KeyRules {
  enum class Chirp { kEveryKey, kChosenKeys };
  Chirp chirp;
  int wrong_key_beeps;
};

// One row of a menu's key table, read top to bottom.
struct KeyChoice {
  std::string_view key;
  Step next;
  // Runs before control passes on (a flag to set, a file to read).
  void (*before)(Program&) = nullptr;
  // Taken without the chirp where only chosen keys chirp.
  bool silent = false;
};

// Answers `key` by the first row whose key it is exactly (so "q" is not "Q"):
// the chirp as `rules` say and the row's `before`; for a key in no row, the
// wrong-key beeps. The row's step, or nothing for a wrong key.
std::optional<Step> AnswerKey(Program& program, const Key& key, std::span<const KeyChoice> choices,
                              KeyRules rules);

}  // namespace tillbok
