// SPDX-License-Identifier: MIT
#include "SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SmallFile readSmallFile(const std::string& path, std::size_t largest, std::string_view kind)
{
    SmallFile file;
    const std::string tooLarge = "larger than any " + std::string(kind);
    struct stat info{};
    // stat follows links, so a missing file or a dangling link gives ENOENT and is reported as no
    // file, with no error.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            file.error = std::strerror(errno);
        return file;
    }
    // A FIFO is not even opened: the open would wait for a writer.
    if (!S_ISREG(info.st_mode)) {
        file.error = "not a regular file";
        return file;
    }
    // Checked before opening, so an oversized file is never read.
    if (static_cast<std::size_t>(info.st_size) > largest) {
        file.error = tooLarge;
        return file;
    }
    // O_CLOEXEC keeps the descriptor out of any program this process later executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.error = std::strerror(errno);
        return file;
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            file.error = std::strerror(errno);
        // A result of 0 is the end of the file, and an error also ends the loop.
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        // It may have grown since it was looked at.
        if (bytes.size() > largest) {
            file.error = tooLarge;
            break;
        }
    }
    ::close(fd);
    // Text only when no error was met, so a partial read is never returned.
    if (file.error.empty()) {
        file.text = std::move(bytes);
        // Permission bits along with setuid, setgid and sticky, with the file type masked off.
        file.mode = info.st_mode & 07777u;
    }
    return file;
}
