/*
 * Makes new till identities and turns them into fixed-length text records and back. An identity is
 * a name, a random identifier kept as hex text and a random key kept as bytes. Encoding throws on
 * a name or identifier that breaks the rules, while decoding gives nothing for a record that
 * encoding would not have written.
 */
#include "records/till_identity.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "records/hex_text.h"

namespace tillbok {

namespace {

using namespace till_fields;

// A digit's place here is its value, which decoding relies on. Capital letters are absent and so
// refused.
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kIdBytes = 16;

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_' || c == '.';
}

bool IsSmallHex(std::string_view text) {
  return std::ranges::all_of(text,
                             [](char c) { return kHexDigits.find(c) != std::string_view::npos; });
}

// getrandom may return fewer bytes than asked for, or be interrupted by a signal, so it is called
// until the count is reached.
void FillRandom(unsigned char* bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "random bytes");
    got += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool IsTillName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(kName.width)) return false;
  if (!std::ranges::all_of(name, IsNameCharacter)) return false;
  // Names are padded with blanks in the record, so a blank at the end could not be told from
  // padding.
  const auto edge = [](char c) { return c == ' ' || c == '-'; };
  return !edge(name.front()) && !edge(name.back());
}

TillIdentity NewTillIdentity(std::string_view name) {
  TillIdentity identity;
  identity.name = name;
  std::array<unsigned char, kIdBytes> id;
  FillRandom(id.data(), id.size());
  identity.id = HexText(id);
  FillRandom(identity.key.data(), identity.key.size());
  return identity;
}

std::string EncodeTillIdentity(const TillIdentity& identity) {
  if (!IsTillName(identity.name) || identity.id.size() != static_cast<std::size_t>(kId.width) ||
      !IsSmallHex(identity.id)) {
    throw std::invalid_argument("no till identity of that name and identifier");
  }
  std::string record(kTillLength, ' ');
  SetField(record, kName, identity.name);
  SetField(record, kId, identity.id);
  SetField(record, kKey, HexText(identity.key));
  return record;
}

std::optional<TillIdentity> DecodeTillIdentity(std::string_view record) {
  if (record.size() != static_cast<std::size_t>(kTillLength)) return std::nullopt;
  TillIdentity identity;
  std::string name = GetField(record, kName);
  // For an all-blank field find_last_not_of gives npos, and npos + 1 is 0, so the name becomes
  // empty and is refused below.
  name.erase(name.find_last_not_of(' ') + 1);
  identity.name = name;
  identity.id = GetField(record, kId);
  const std::string key = GetField(record, kKey);
  if (!IsTillName(identity.name) || !IsSmallHex(identity.id) || !IsSmallHex(key)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < identity.key.size(); ++i) {
    // "a7" gives 10 * 16 + 7 = 167. The digits were checked above, so find cannot miss.
    identity.key[i] = static_cast<unsigned char>(kHexDigits.find(key[2 * i]) * 16 +
                                                 kHexDigits.find(key[2 * i + 1]));
  }
  // Encoding again also catches differences outside the decoded values, such as a byte between
  // fields that is not blank.
  if (EncodeTillIdentity(identity) != record) return std::nullopt;
  return identity;
}

}  // namespace tillbok
