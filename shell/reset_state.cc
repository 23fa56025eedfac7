/*
 * Puts a default-built State over the old one, field by field.
 */
#include "shell/program.h"

namespace tillbok {

void ResetState(Program& program) { program.state = State{}; }

}  // namespace tillbok
