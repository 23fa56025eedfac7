#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tillbok {

// The message a user is shown for a failed file operation with this errno.
std::string_view FileErrorMessage(int error_number);

// A file as the user would find it, then what went wrong with it, for the
// user once the register has ended: "SALES.REC in /home/shop: Permission
// denied". The folder is made absolute; when it cannot be, it is as given.
std::string FileCause(const std::filesystem::path& file, std::string_view what);

}  // namespace tillbok
