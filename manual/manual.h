#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The 23 pages of the instruction manual (DATA.001 to DATA.023), from page 1:
// the arrows turn the pages; "M", or the right arrow on the last page, goes
// back where the manual was opened (the opening screen when ManualOrigin is
// "3", otherwise the main menu); "Q" quits.
Step Manual(Program& program);

// The image file of page `page` (1 to 23): "DATA.001" ...
std::string ManualPageImage(int page);

}  // namespace tillbok
