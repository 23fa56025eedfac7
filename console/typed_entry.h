#pragma once

#include <string>

#include "console/console.h"

namespace tillbok {

// The most characters a typed line holds; a further one is refused with the bell.
inline constexpr std::size_t kTypedLineLimit = 255;

// Writes "? " at the cursor and reads one typed number, echoed in the current
// colours. A line that is not one number gets "Redo from start" (after
// "Overflow" for one too large) and the prompt again. Empty or blank is 0.
// Ctrl+C ends the program with "*Break*".
double AskNumber(Console& console);

// Reads one typed line at the cursor, exactly as typed; empty for Enter alone.
std::string AskLine(Console& console);

// How the screens ask a line: a "?" at the row and column in `mark_colour`
// on blue (with `mark_end` after it), then the line typed over it in bright
// white on blue, acknowledged with the chirp.
std::string AskLineAtMark(Console& console, int row, int column, int mark_colour,
                          LineEnd mark_end = LineEnd::kNo);

}  // namespace tillbok
