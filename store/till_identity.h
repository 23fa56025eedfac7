#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "program/record_file.h"

namespace tillbok {

// Who this folder is to the head office's database: the till's name, given
// once by the owner, a random identifier that no other folder has, and a
// random key for the digests it sends. Written by the first sync; a backup
// carries it, so a restored folder is the same till.
struct TillIdentity {
  // In UTF-8, as the database holds it.
  std::string name;
  // 16 random bytes, as 32 small hex digits.
  std::string id;
  std::array<unsigned char, 32> key{};

  bool operator==(const TillIdentity&) const = default;
};

// TILL.REC: the name in code page 437 (as the other record files hold
// texts) blank-padded, the identifier, and the key as 64 small hex digits.
// Only what EncodeTillIdentity writes decodes.
inline constexpr int kTillLength = 128;
namespace till_fields {
inline constexpr Field kName{0, 32};
inline constexpr Field kId{32, 32};
inline constexpr Field kKey{64, 64};
inline constexpr std::array<Field, 3> kAll{kName, kId, kKey};
static_assert(FieldsFillRecord(kAll, kTillLength));
}  // namespace till_fields
inline constexpr RecordFormat kTillFile{"TILL.REC", kTillLength, till_fields::kAll};

// A till's name in UTF-8 (as `name` in TillIdentity): 1 to 32 letters (A
// to Z, a to z and every other letter code page 437 holds: its accented
// Latin letters, ß, ƒ, ª, º and its Greek letters), digits, blanks, '-',
// '_' or '.', beginning and ending with neither a blank nor a '-'.
bool IsTillName(std::string_view name);

// A new identity for `name` from the system's random bytes. Throws
// std::system_error when the system gives none.
TillIdentity NewTillIdentity(std::string_view name);

// The record of an identity; one whose name is no IsTillName or whose
// identifier is not 32 small hex digits is the caller's mistake
// (std::invalid_argument).
std::string EncodeTillIdentity(const TillIdentity& identity);
// Empty for a record that is not exactly one EncodeTillIdentity wrote.
std::optional<TillIdentity> DecodeTillIdentity(std::string_view record);

}  // namespace tillbok
