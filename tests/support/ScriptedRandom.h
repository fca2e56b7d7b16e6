// SPDX-License-Identifier: MIT
#pragma once

#include <deque>

// Test executables that link ScriptedRandom.cpp replace the C library's
// random(): it answers the scripted values first, in order, then a fixed
// pseudo-random sequence, and counts every call.
namespace scripted_random {

void script(std::deque<long> values);
// Forget the script, restart the fallback sequence and the count.
void reset();
long calls();
// Values still scripted and not yet drawn.
std::size_t pending();

}  // namespace scripted_random
