// SPDX-License-Identifier: MIT
// Writes the files that the build makes from the program's own tables and
// engine: xscreensaver's configuration file and the icon.
#include "HackConfig.h"
#include "IconSvg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view what = argc == 3 ? argv[1] : "";
    if (what != "config-xml" && what != "icon-svg") {
        std::fprintf(stderr, "usage: tesmora-resources config-xml|icon-svg OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << (what == "config-xml" ? xscreensaverConfig() : tesmoraIconSvg());
    out.close();
    if (!out) {
        std::fprintf(stderr, "tesmora-resources: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
