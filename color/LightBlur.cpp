#include "Colorizer.h"

// Filled in with the escape-time renderers.
void Colorizer::lightBlurWithOutput(std::uint32_t*, std::uint32_t, const std::uint32_t*,
                                    const std::uint32_t*, const std::uint32_t*) const
{
}
