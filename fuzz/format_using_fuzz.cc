// FormatUsing over every double and the pictures the register uses: never a
// crash, and a result of a bounded length; FormatWithin never wider than its
// columns.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kPictures[] = {
      ".###", "$#,###,###.##", "#,###,###.##", "$###,###.##", "###,###.##",
  };
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const std::string_view picture = kPictures[data[8] % std::size(kPictures)];
  const std::string text = tillbok::FormatUsing(picture, value);
  // The longest form: literals, "%%", sign, field digits, point, decimals,
  // "D", the exponent's sign and three digits.
  if (text.size() > picture.size() + 40) __builtin_trap();
  const auto columns = static_cast<int>(data[8] / std::size(kPictures) % 24);
  if (tillbok::FormatWithin(picture, value, columns).size() > static_cast<std::size_t>(columns))
    __builtin_trap();
  // An arbitrary picture from the rest of the input must not crash either.
  tillbok::FormatUsing(std::string_view(reinterpret_cast<const char*>(data + 9), size - 9), value);
  return 0;
}
