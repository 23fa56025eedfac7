#include "console/pc_keys.h"

#include <cstddef>
#include <cstdint>

namespace tillbok {

namespace {

// The scan codes the enhanced keyboard's BIOS delivers after code 0, one row
// per key in the order of PcKey; 0 where it delivers no extended key.
constexpr struct {
  PcKey key;
  std::uint8_t plain, shift, ctrl, alt;
} kScanCodes[] = {
    // key             plain shift ctrl alt
    {PcKey::kF1, 59, 84, 94, 104},      {PcKey::kF2, 60, 85, 95, 105},
    {PcKey::kF3, 61, 86, 96, 106},      {PcKey::kF4, 62, 87, 97, 107},
    {PcKey::kF5, 63, 88, 98, 108},      {PcKey::kF6, 64, 89, 99, 109},
    {PcKey::kF7, 65, 90, 100, 110},     {PcKey::kF8, 66, 91, 101, 111},
    {PcKey::kF9, 67, 92, 102, 112},     {PcKey::kF10, 68, 93, 103, 113},
    {PcKey::kF11, 133, 135, 137, 139},  {PcKey::kF12, 134, 136, 138, 140},
    {PcKey::kUp, 72, 72, 141, 152},     {PcKey::kDown, 80, 80, 145, 160},
    {PcKey::kLeft, 75, 75, 115, 155},   {PcKey::kRight, 77, 77, 116, 157},
    {PcKey::kHome, 71, 71, 119, 151},   {PcKey::kEnd, 79, 79, 117, 159},
    {PcKey::kPageUp, 73, 73, 132, 153}, {PcKey::kPageDown, 81, 81, 118, 161},
    {PcKey::kInsert, 82, 82, 146, 162}, {PcKey::kDelete, 83, 83, 147, 163},
    {PcKey::kCentre, 76, 76, 143, 0},
};

constexpr bool InPcKeyOrder() {
  for (std::size_t i = 0; i < std::size(kScanCodes); ++i) {
    if (static_cast<std::size_t>(kScanCodes[i].key) != i) return false;
  }
  return true;
}
static_assert(InPcKeyOrder());

constexpr char PlainScan(PcKey key) {
  return static_cast<char>(kScanCodes[static_cast<std::size_t>(key)].plain);
}
// The named key values of keys.h are this table's.
static_assert(ArrowLeft[1] == PlainScan(PcKey::kLeft));
static_assert(ArrowRight[1] == PlainScan(PcKey::kRight));
static_assert(ArrowUp[1] == PlainScan(PcKey::kUp));
static_assert(ArrowDown[1] == PlainScan(PcKey::kDown));
static_assert(HomeKey[1] == PlainScan(PcKey::kHome));
static_assert(EndKey[1] == PlainScan(PcKey::kEnd));
static_assert(PageUpKey[1] == PlainScan(PcKey::kPageUp));
static_assert(PageDownKey[1] == PlainScan(PcKey::kPageDown));
static_assert(InsertKey[1] == PlainScan(PcKey::kInsert));
static_assert(DeleteKey[1] == PlainScan(PcKey::kDelete));

// The main block of the US layout row by row: what each key types without
// Shift and with it, from the key with scan code `first` on. With Alt a key
// gives its scan code, except the top row, which has codes of its own from
// 120 on.
constexpr struct {
  std::uint8_t first;
  std::u32string_view unshifted, shifted;
} kMainBlock[] = {
    {2, U"1234567890-=", U"!@#$%^&*()_+"},
    {16, U"qwertyuiop[]", U"QWERTYUIOP{}"},
    {30, U"asdfghjkl;'`", U"ASDFGHJKL:\"~"},
    {43, U"\\zxcvbnm,./", U"|ZXCVBNM<>?"},
};
constexpr int kTopRowFirst = 2;
constexpr int kAltTopRowOffset = 118;

constexpr struct {
  char32_t typed;
  std::uint8_t alt;
} kAltControls[] = {
    {U'\t', 165}, {U'\b', 14}, {U'\x7f', 14}, {U'\r', 28}, {U'\n', 28}, {U'\x1b', 1},
};

Key Extended(int scan) { return Key{'\0', static_cast<char>(scan)}; }

}  // namespace

Key PcKeyValue(PcKey key, Held held) {
  const auto& codes = kScanCodes[static_cast<std::size_t>(key)];
  std::uint8_t scan = codes.plain;
  switch (held) {
    case Held::kNone:
      break;
    case Held::kShift:
      scan = codes.shift;
      break;
    case Held::kCtrl:
      scan = codes.ctrl;
      break;
    case Held::kAlt:
      scan = codes.alt;
      break;
  }
  return scan == 0 ? Key() : Extended(scan);
}

Key AltKeyValue(char32_t typed) {
  for (const auto& row : kMainBlock) {
    std::size_t at = row.unshifted.find(typed);
    if (at == std::u32string_view::npos) at = row.shifted.find(typed);
    if (at == std::u32string_view::npos) continue;
    const int scan = row.first + static_cast<int>(at);
    return Extended(row.first == kTopRowFirst ? scan + kAltTopRowOffset : scan);
  }
  for (const auto& control : kAltControls) {
    if (control.typed == typed) return Extended(control.alt);
  }
  return Key();
}

}  // namespace tillbok
