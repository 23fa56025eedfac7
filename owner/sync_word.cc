/*
 * Follows /proc/self/exe to find the sync program, builds a C argument vector and execs it over
 * this process, so the code after the exec runs on failure alone.
 */
#include "owner/sync_word.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace tillbok {

namespace {

constexpr std::string_view kProgramName = "tillbok-sync";

std::filesystem::path SyncProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path() / kProgramName;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return TILLBOK_SYNC_PROGRAM;
}

}  // namespace

int RunSyncProgram(std::span<const std::string_view> arguments, std::ostream& err) {
  const std::filesystem::path program = SyncProgram();
  std::vector<std::string> words{std::string(kProgramName)};
  for (const std::string_view argument : arguments) words.emplace_back(argument);
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, so it must be complete by now: growing it
  // would move them.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Text still buffered would vanish with the old process image.
  err.flush();
  ::execv(program.c_str(), argv.data());
  // Saved first, since writing to the stream may change errno.
  const int error = errno;
  err << "tillbok sync: cannot run " << program.string() << ": "
      << std::generic_category().message(error) << '\n';
  return 1;
}

}  // namespace tillbok
