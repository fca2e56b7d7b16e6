// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file that shows up under its name only when it is whole. The bytes go to
// a temporary file in the same directory as the final one (a rename within
// one file system is atomic) and commit() renames it over the final name
// after the data reached the disk. Until then a file already there keeps its
// old contents, whatever fails: a full disk, a write refused at close, the
// object dropped without commit(), or SIGINT, SIGTERM or SIGHUP once
// removeOutputsOnSignals() is in place.
//
// A final name that is a symbolic link keeps the link: the target is what is
// replaced, from its own directory. A replaced file keeps its mode; a new one
// gets 0666 less the umask, as any created file would. A final name that
// exists but is no regular file (/dev/stdout, a pipe, a device) is written
// in place: there is nothing to rename over.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file for `path`; false with error() saying why.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }

    // All of the bytes, or false with error() saying why (the system's
    // reason, such as "No space left on device"); after a failure every
    // later call fails too and commit() never renames.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Flushes to the disk, closes and renames over the final name; false
    // with error() when any of it failed, the old file then untouched.
    bool commit();
    // Closes and removes the temporary file; the final name is untouched.
    void discard();

    // Why the last call failed: the system's reason for the first failure.
    const std::string& error() const { return error_; }
    // The name given to open().
    const std::string& path() const { return path_; }

private:
    bool fail();
    void release();

    std::string path_;
    std::string target_;    // where the rename goes: the link's target for a link
    std::string temporary_; // the temporary file while it exists
    int fd_ = -1;
    int slot_ = -1;        // the signal handler's record of the temporary name
    bool inPlace_ = false; // no temporary file: the name is not a regular file
    bool failed_ = false;
    unsigned mode_ = 0;
    std::string error_;
};

// Writes `bytes` to `path` through an OutputFile; false with *error (the
// system's reason) when it could not, the old file then untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// SIGINT, SIGTERM and SIGHUP remove every temporary file that an OutputFile
// holds open and end the process at once with status 128 + the signal's
// number. Installed once; later calls do nothing.
void removeOutputsOnSignals();
