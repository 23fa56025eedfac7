#pragma once

#include "program/program.h"
#include "program/step.h"

namespace tillbok {

// The name prompt on SALES.NAM: "Q" quits, "M" the main menu, a name starts
// the scan, an empty line is asked again after a notice.
Step NamePrompt(Program& program);
// Scans the typed name from sale 1, or (after a scan that found nothing)
// asks for a name again.
Step NameScanStart(Program& program);
// From sale CurrentSale on in the direction of the last key, to the next
// sale whose customer name is the name searched for (shown on SALES.NM2,
// or printed while all matches are printed), or to an end message.
Step NameScanStep(Program& program);
// The same without reading sale CurrentSale first: the left arrow on sale 1.
Step NameScanStepWithoutRead(Program& program);

}  // namespace tillbok
