// SPDX-License-Identifier: MIT
#pragma once

// Keeps the memory the process frees for its next allocations instead of
// handing it back to the system.
//
// Mesa's software rasteriser allocates the vertices of each array draw
// afresh, some hundreds of kilobytes for a frame's points, and frees them
// after it. glibc hands such a block back to the system and takes it again
// at the next frame, faulting its pages in one by one: at 1920x1080 that
// was 1.3 of 3.1 ms of CPU a frame with fading trails, 2.5 of 5.3 with
// erased ones. Kept, the memory serves every frame. A program that draws
// frames calls this once, first thing.
void keepFreedMemory();
