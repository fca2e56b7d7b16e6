// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Tesmora's icon for the application menus: the filled Julia set of the
// "rabbit" parameter, drawn by the engine's escape counts on a grid, the
// bands of the escape glowing around it, on the night of a rounded square.
// An SVG of one path per colour, made of the grid's runs, so that the icon
// scales to any size the menus ask for.
std::string tesmoraIconSvg();
