// The reader of typed numbers over any line: never a crash, and a number it
// accepts is a finite double.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "console/typed_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tillbok::TypedNumber number =
      tillbok::ParseTypedNumber(std::string_view(reinterpret_cast<const char*>(data), size));
  if (number.kind == tillbok::TypedNumberKind::kNumber && !std::isfinite(number.value)) {
    __builtin_trap();
  }
  return 0;
}
