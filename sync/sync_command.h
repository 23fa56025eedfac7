#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>

namespace tillbok {

// `tillbok sync [DATABASE] [--till NAME] [--watch]` in the shop folder
// `shop`: sends the till's new and altered sales to the head office's
// PostgreSQL database (DATABASE: a libpq connection string or URI; none or
// empty for the PG* environment variables and the service file). The
// first sync names the till. With --watch it stays, sending each save as it
// happens, until SIGTERM or SIGINT. `arguments` are those after the word.
// Status 0 done, 1 failed, 2 a wrong argument.
int RunSync(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& shop = ".");

}  // namespace tillbok
