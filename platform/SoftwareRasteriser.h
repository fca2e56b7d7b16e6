// SPDX-License-Identifier: MIT
#pragma once

// How Mesa's software rasteriser (llvmpipe) is asked to work for a program
// that draws one light frame every 1/45 s. Called first thing, before any GL
// context exists; a variable the user set is left as it is.
//
// One thread: a frame is about a millisecond of rasterising, and handing it
// to llvmpipe's raster threads and waiting for them costs more than it
// saves. At 1920x1080 under Xvfb the window took 9.2% of a core with
// fading trails and 11.3% with erased ones on two raster threads, 8.3% and
// 9.9% on the program's own; a recorded frame 1.71 and 2.64 ms of CPU
// against 0.74 and 1.09.
//
// Repeatable pictures: llvmpipe draws some blended tiles with a faster
// "linear" rasteriser whose rounding depends on memory it never set (its
// fade rounds a level up or down from one run to the next). A program whose
// pictures must come out the same for the same seed turns it off, at about
// 0.5 ms a frame.
void preferLightSoftwareRasteriser(bool repeatablePictures);
