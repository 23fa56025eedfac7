#pragma once

namespace tillbok {

// Thrown to end the program from any depth (quit, fatal stop, break); caught
// once by the step loop, which returns `status` as the exit status.
struct ProgramEnd {
  int status;
};

inline constexpr int kExitQuit = 0;
inline constexpr int kExitFatal = 1;

}  // namespace tillbok
