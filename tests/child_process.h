#pragma once

#include <functional>
#include <string>

namespace tillbok {

// Runs `body` in a forked child and returns the text it hands back; the
// child's own failures come back as text in angle brackets. For tests that
// must change what a process may do (limits, user) without touching the
// test process.
std::string InChild(const std::function<std::string()>& body);

// Root is not stopped by permission bits: a child that must be refused gives
// up root first (becoming nobody). True when the process is not root after.
bool DropRoot();

}  // namespace tillbok
