#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// The codes below 32 and 127 that `text` holds, each once, smallest first.
// A printer takes them as commands (a cut, the cash drawer, a new page), so
// no stored text should hold one.
std::vector<int> ControlCodes(std::string_view text);

// The text fields of a stored sale (647 bytes) that hold control codes,
// with their codes: "CustomerName (27), ItemText2 (7, 12)"; empty when
// none does.
std::string SaleFieldsWithControlCodes(std::string_view record);

}  // namespace tillbok
