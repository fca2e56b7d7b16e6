#include "Julia.h"

// Filled in with the escape-time renderers.
PixelImage Julia::juliaWithSize(Size, std::uint32_t) { return nullptr; }
PixelImage Julia::juliaSolidGuessingWithSize(Size, std::uint32_t) { return nullptr; }
PixelImage Julia::juliaScanLineWithSize(Size, std::uint32_t) { return nullptr; }
