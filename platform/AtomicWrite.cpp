// SPDX-License-Identifier: MIT
#include "AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // Retries after EINTR and resumes after a short write; a write of 0 bytes counts as
        // failure rather than looping forever.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes)
{
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp rewrites the XXXXXX in place, hence the writable copy; the temporary file lies
    // beside `path`, on the same file system, for the rename.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file 0600; the fsync puts the bytes on disk before the rename can name
    // them.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close runs even after a failure, and its own failure counts.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(name.data(), path.c_str()) == 0;
    if (!ok)
        ::unlink(name.data());
    return ok;
}
