#pragma once

#include <string_view>

namespace tillbok {

// The message a user is shown for a failed file operation with this errno.
std::string_view FileErrorMessage(int error_number);

}  // namespace tillbok
