// SPDX-License-Identifier: MIT
#include "ScriptedRandom.h"

#include <cstdint>

namespace {

std::deque<long> scriptedValues;
long callCount = 0;
std::uint64_t state = 1;

}  // namespace

namespace scripted_random {

void script(std::deque<long> values) { scriptedValues = std::move(values); }

void reset()
{
    scriptedValues.clear();
    callCount = 0;
    state = 1;
}

long calls() { return callCount; }

std::size_t pending() { return scriptedValues.size(); }

}  // namespace scripted_random

// The executable's definition wins over the C library's for the whole
// program (the engine's libraries are linked in statically).
extern "C" long random() noexcept
{
    ++callCount;
    if (!scriptedValues.empty()) {
        const long v = scriptedValues.front();
        scriptedValues.pop_front();
        return v;
    }
    // 31-bit values from a 64-bit linear congruential generator.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<long>(state >> 33);
}
