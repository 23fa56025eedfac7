#pragma once

#include <filesystem>
#include <ostream>
#include <span>

namespace tillbok {

// True when the program was started with a word after its name: a job for
// the shop owner (OwnerCommand) instead of the register. `arguments` is the
// whole command line, the program's name first.
bool HasOwnerCommand(std::span<char* const> arguments);

// Does the job the word names in the shop folder `shop` (the current folder
// for the program) and returns the exit status: 0 done (for check: all files
// agree), 1 failed or disagreements found, 2 a wrong word or a wrong use of
// one. What the job makes goes to `out`, one-line messages to `err`. check
// and export fail in a folder without SALES.REC, which is no shop. --help
// (the words) and --version (the name and version) touch no file.
int RunOwnerCommand(std::span<char* const> arguments, std::ostream& out, std::ostream& err,
                    const std::filesystem::path& shop = ".");

}  // namespace tillbok
