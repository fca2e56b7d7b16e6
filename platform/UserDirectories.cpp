// SPDX-License-Identifier: MIT
#include "UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string homeDirectory()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

std::string configDirectory()
{
    // Only an absolute path is taken; an empty or relative value falls back to the home directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    return homeDirectory() + "/.config";
}
