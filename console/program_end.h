#pragma once

#include <string>

namespace tillbok {

// Thrown to end the program from any depth (quit, fatal stop, break); caught
// once by the step loop, which returns `status` as the exit status.
struct ProgramEnd {
  int status;
  // What the screen reported before a fatal stop or break, so it can be told
  // again once the terminal is back to normal; empty after a quit.
  std::string report;
  // The file and the system's error behind the report, told after it; empty
  // when the failure was not a file's.
  std::string cause = {};
  // The work the stop cut off half-done and what brings the files back into
  // line (a save, and `tillbok repair`); empty when none was.
  std::string cut_off = {};
};

inline constexpr int kExitQuit = 0;
inline constexpr int kExitFatal = 1;

}  // namespace tillbok
