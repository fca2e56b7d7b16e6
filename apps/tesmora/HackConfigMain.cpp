// SPDX-License-Identifier: MIT
// Writes xscreensaver's configuration file for tesmora at build time.
#include "HackConfig.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>

// Expects only the output path. It returns 2 for a wrong argument count, 1 when the file could not
// be written, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmora-config-xml OUTPUT.xml\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << xscreensaverConfig();
    // The stream is closed before it is checked, so that a write that fails only when the last
    // bytes are flushed still shows in its state.
    out.close();
    if (!out) {
        std::fprintf(stderr, "tesmora-config-xml: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
