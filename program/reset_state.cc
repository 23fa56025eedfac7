/*
 * Puts the screens' shared values back to their defaults and closes any open record file.
 */
#include "program/program.h"

namespace tillbok {

void ResetState(Program& program) {
  program.state = State{};
  program.record_file.reset();
}

}  // namespace tillbok
