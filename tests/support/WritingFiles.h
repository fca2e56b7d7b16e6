// SPDX-License-Identifier: MIT
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

// Whether process `pid` has bytes in a file of `directory` that holds no
// name there yet: an output on its way. Such a file has no name at all
// (/proc shows "DIR/#INODE (deleted)") or a hidden one; either way only
// /proc/PID/fd sees it while it is written.
inline bool writesInto(pid_t pid, const std::string& directory)
{
    char real[PATH_MAX];
    if (!::realpath(directory.c_str(), real))
        return false;
    const std::string prefix = std::string(real) + "/";
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = ::opendir(fds.c_str());
    if (!listing)
        return false;
    bool writing = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string fd = fds + "/" + entry->d_name;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string name(target, static_cast<std::size_t>(length));
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string base = name.substr(prefix.size());
        struct stat info{};
        if ((base.starts_with('.') || base.ends_with(" (deleted)")) && ::stat(fd.c_str(), &info) == 0 &&
            info.st_size > 0)
            writing = true;
    }
    ::closedir(listing);
    return writing;
}
