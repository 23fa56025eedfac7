/*
 * Converts a till's identity to and from its fixed-length record and draws new ones from the
 * kernel's random source. A name passes from UTF-8 through NextCodePoint and StoredName to one
 * byte a character, and IsTillName judges that stored form, not the UTF-8. Encoding refuses a bad
 * identity before it writes a field. Decoding checks the fields, rebuilds the identity and encodes
 * it again to compare, so a change to one direction must be matched in the other.
 */
#include "store/till_identity.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "console/cp437.h"
#include "store/hex_text.h"

namespace tillbok {

namespace {

using namespace till_fields;

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kIdBytes = 16;

// A byte of a stored name: the ASCII ones, and every letter of code page
// 437 (its accented Latin letters, ß, ƒ, ª, º and its Greek letters).
bool IsNameByte(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == ' ' ||
         b == '-' || b == '_' || b == '.' || (b >= 0x80 && b <= 0x9A) || b == 0x9F ||
         (b >= 0xA0 && b <= 0xA7) || (b >= 0xE0 && b <= 0xEB) || b == 0xED || b == 0xEE;
}

// The next code point of UTF-8 `text` at `at`, moving `at` past it; empty
// for bytes that are no UTF-8 (cut short, overlong, a surrogate).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  int more = 0;
  char32_t point = 0;
  if (lead < 0x80) {
    point = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The last byte of the sequence must lie inside the text: for "Fr" and a lone 0xC3, at is 2 and
  // more is 1, so 3 >= 3 refuses it before the loop reads on.
  if (at + static_cast<std::size_t>(more) >= text.size()) return std::nullopt;
  for (int i = 1; i <= more; ++i) {
    const std::uint8_t next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each following byte adds six bits: for ä, 0xC3 0xA4, 0x03 shifted is 0xC0, and 0x24 makes it
    // 0xE4.
    point = (point << 6) | (next & 0x3F);
  }
  // Indexed by the count of following bytes: 0xE0 0x9F 0xBF comes to 0x7FF, below 0x800, so it is
  // overlong.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (point < kLeast[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return std::nullopt;
  }
  at += static_cast<std::size_t>(more) + 1;
  return point;
}

// The name as TILL.REC stores it, one code page 437 byte a character;
// empty when a character is no name byte.
std::optional<std::string> StoredName(std::string_view name) {
  std::string stored;
  for (std::size_t at = 0; at < name.size();) {
    const std::optional<char32_t> point = NextCodePoint(name, at);
    if (!point) return std::nullopt;
    const std::optional<std::uint8_t> b = UnicodeToCp437(*point);
    if (!b || !IsNameByte(*b)) return std::nullopt;
    stored += static_cast<char>(*b);
  }
  return stored;
}

bool IsSmallHex(std::string_view text) {
  // True for empty text too, so the length has to be settled apart from this.
  return std::ranges::all_of(text,
                             [](char c) { return kHexDigits.find(c) != std::string_view::npos; });
}

void FillRandom(unsigned char* bytes, std::size_t count) {
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from what it has.
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "random bytes");
    got += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool IsTillName(std::string_view name) {
  const std::optional<std::string> stored = StoredName(name);
  if (!stored || stored->empty() || stored->size() > static_cast<std::size_t>(kName.width)) {
    return false;
  }
  // A blank at the end would be lost among the padding when the record is read back.
  const auto edge = [](char c) { return c == ' ' || c == '-'; };
  return !edge(stored->front()) && !edge(stored->back());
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
  SetField(record, kName, *StoredName(identity.name));
  SetField(record, kId, identity.id);
  SetField(record, kKey, HexText(identity.key));
  return record;
}

std::optional<TillIdentity> DecodeTillIdentity(std::string_view record) {
  if (record.size() != static_cast<std::size_t>(kTillLength)) return std::nullopt;
  TillIdentity identity;
  std::string stored = GetField(record, kName);
  // For an all-blank field find_last_not_of gives npos, and npos + 1 is 0, so everything goes and
  // IsTillName refuses the empty name.
  stored.erase(stored.find_last_not_of(' ') + 1);
  for (const char c : stored) {
    identity.name += EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  identity.id = GetField(record, kId);
  const std::string key = GetField(record, kKey);
  // Has to come before the key is converted, as find gives npos for a character that is no digit,
  // and before EncodeTillIdentity, which throws on a bad name.
  if (!IsTillName(identity.name) || !IsSmallHex(identity.id) || !IsSmallHex(key)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < identity.key.size(); ++i) {
    // Two digits a byte, the high one first: "a7" gives 10 * 16 + 7 = 167.
    identity.key[i] = static_cast<unsigned char>(kHexDigits.find(key[2 * i]) * 16 +
                                                 kHexDigits.find(key[2 * i + 1]));
  }
  if (EncodeTillIdentity(identity) != record) return std::nullopt;
  return identity;
}

}  // namespace tillbok
