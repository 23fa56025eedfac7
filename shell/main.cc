#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "owner/owner_command.h"
#include "platform/folder_lock.h"
#include "platform/terminal_device.h"
#include "shell/run_program.h"
#include "store/restore_marker.h"

namespace {

// The screen images: beside the record files when the folder has them (as
// the start script puts them), otherwise the installed copy.
std::filesystem::path ImagesFolder() {
  std::error_code error;
  if (std::filesystem::exists("INITIAL.000", error)) return ".";
  const std::filesystem::path installed = TILLBOK_INSTALLED_IMAGES;
  if (std::filesystem::exists(installed / "INITIAL.000", error)) return installed;
  return ".";
}

}  // namespace

// The register works in the current folder: its record files are there, and
// so is the printer LPT1. With a word after its name it does one of the shop
// owner's jobs there instead.
int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (tillbok::HasOwnerCommand(arguments)) {
    return tillbok::RunOwnerCommand(arguments, std::cout, std::cerr);
  }
  tillbok::ProgramOutcome outcome;
  try {
    // One register at a time in a folder: two would hand out the same sale
    // number. Refused before any file is touched or the terminal changed.
    const std::optional<tillbok::FolderLock> lock =
        tillbok::FolderLock::Take(".", tillbok::FolderUse::kRegister);
    if (!lock) {
      const std::optional<tillbok::FolderUse> holder = tillbok::FolderLock::Holder(".");
      if (holder == tillbok::FolderUse::kRegister) {
        std::fprintf(stderr, "tillbok: a register is already running in this folder\n");
      } else if (holder) {
        std::fprintf(stderr,
                     "tillbok: a %s is running in this folder: try again once it has ended\n",
                     std::string(tillbok::FolderUseName(*holder)).c_str());
      } else {
        std::fprintf(stderr,
                     "tillbok: another tillbok is at work in this folder: try again once it has "
                     "ended\n");
      }
      return 1;
    }
    // A restore cut off part-way leaves part of each set of files: the
    // register never starts on them, and says which restore mends them.
    if (const std::optional<std::string> cut_off = tillbok::CutOffRestore(".")) {
      std::fprintf(stderr, "tillbok: %s\n", cut_off->c_str());
      return 1;
    }
    const auto terminal = tillbok::OpenTerminalDevice(".");
    outcome = tillbok::RunProgram(*terminal, ".", ImagesFolder());
  } catch (const std::exception& failure) {
    // The terminal is restored by now; say why the register could not go on.
    std::fprintf(stderr, "tillbok: %s\n", failure.what());
    return 1;
  }
  // The report vanished with the register's screen: tell it once more, with
  // what the screen had no room for.
  std::fputs(tillbok::EndNotice(outcome).c_str(), stderr);
  return outcome.status;
}
