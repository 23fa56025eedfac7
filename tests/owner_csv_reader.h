#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// RFC 4180 read back: the rows and their fields, quotes undone. Throws
// std::invalid_argument at a line end that is not CR LF, a stray quote or a
// quote left open.
std::vector<std::vector<std::string>> ReadCsv(std::string_view text);

}  // namespace tillbok
