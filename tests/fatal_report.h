#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "program/program.h"

namespace tillbok {

// The report line of a fatal stop for `message`, up to the address.
std::string ReportStart(std::string_view message);

// The whole row of the screen that holds a fatal stop's report, or
// "<no report>".
std::string ReportLine(const TextScreen& screen);

// Runs `action`, which should end the program through FatalStop, and returns
// the failure message of the report on the screen; otherwise a text in angle
// brackets saying how it ended. `cause`, when given, gets the cause the stop
// leaves for after the end. Uses no test assertions, so a forked child may
// call it.
std::string FatalMessage(Program& program, const std::function<void()>& action,
                         std::string* cause = nullptr);

}  // namespace tillbok
