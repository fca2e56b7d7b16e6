// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file that shows up under its name only when it is whole. The bytes go to
// a temporary file in the same directory as the final one (a rename within
// one file system is atomic) and commit() puts it in place after the data
// reached the disk. Until then a file already there keeps its old contents,
// whatever fails: a full disk, a write refused at close, the object dropped
// without commit(), or SIGINT, SIGTERM or SIGHUP once
// removeOutputsOnSignals() is in place.
//
// On Linux the temporary file has no name at all (O_TMPFILE) until commit():
// a process killed by any signal, SIGKILL included, leaves nothing behind
// while it writes. Replacing a file still takes a hidden name for the
// moment between the link and the rename, which only SIGKILL can leave.
// Where the file system cannot make one, a hidden ".NAME.XXXXXX" beside the
// final name stands in for it.
//
// What the final name is decides how it is written, never how it is
// spelled: a name that is a symbolic link keeps the link, and the target is
// what is replaced, from its own directory; a link that loops is refused
// with the system's reason. A replaced file keeps its mode, less the
// set-user-id and set-group-id bits, and its owner where the process may
// give the file away (note() says when it could not); a new one gets 0666
// less the umask, as any created file would. A final name that exists but
// is no regular file (/dev/stdout on a pipe, a device) is written in place:
// there is nothing to rename over.
class OutputFile {
public:
    enum class Accept {
        AnyFile,      // a device or a pipe is written in place
        RegularFile,  // anything but a regular file is refused (a store)
    };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file for `path`; false with error() saying why.
    bool open(const std::string& path, Accept accept = Accept::AnyFile);
    bool isOpen() const { return fd_ >= 0; }

    // After open(): the mode commit() gives the file instead of the replaced
    // file's or the umask's (set-id bits are never given).
    void setMode(unsigned mode) { mode_ = mode & kKeptModeBits; }

    // All of the bytes, or false with error() saying why (the system's
    // reason, such as "No space left on device"); after a failure every
    // later call fails too and commit() never renames.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Flushes to the disk, closes and puts the file in place; false with
    // error() when any of it failed, the old file then untouched.
    bool commit();
    // Closes and removes the temporary file; the final name is untouched.
    void discard();

    // Why the last call failed: the system's reason for the first failure.
    const std::string& error() const { return error_; }
    // After a commit that replaced a file whose owner could not be kept:
    // who owns the file now and who owned the old one. Empty otherwise.
    const std::string& note() const { return note_; }
    // The name given to open().
    const std::string& path() const { return path_; }

private:
    static constexpr unsigned kKeptModeBits = 01777;

    bool fail();
    bool failWith(int error);
    bool createTemporary();
    bool createNamedTemporary();
    bool linkUnnamed();
    void keepOwner();
    void release();

    std::string path_;
    std::string target_;    // where the file goes: the link's target for a link
    std::string temporary_; // the temporary file's name while it has one
    int fd_ = -1;
    int slot_ = -1;        // the signal handler's record of the temporary name
    bool inPlace_ = false; // no temporary file: the name is not a regular file
    bool unnamed_ = false; // the temporary file is an O_TMPFILE without a name
    bool replaces_ = false;
    bool failed_ = false;
    unsigned mode_ = 0;
    unsigned oldUser_ = 0;
    unsigned oldGroup_ = 0;
    std::string error_;
    std::string note_;
};

// Writes `bytes` to `path` through an OutputFile; false with *error (the
// system's reason) when it could not, the old file then untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         OutputFile::Accept accept = OutputFile::Accept::AnyFile);

// SIGINT, SIGTERM and SIGHUP remove every temporary file that an OutputFile
// holds under a name and end the process at once with status 128 + the
// signal's number. The other signals that end a process by default
// (SIGUSR1, SIGPIPE, SIGALRM, ...) remove them too and then end it as they
// would have; a signal the process ignores stays ignored. Installed once;
// later calls do nothing.
void removeOutputsOnSignals();
