// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The temporary names the signal handler removes. A handler may only use
// what is async-signal-safe, so the names live in fixed storage, not in
// strings: 16 outputs open at once is far more than either program holds.
constexpr int kSlots = 16;
enum SlotState : int { kFree = 0, kTaken = 1, kLive = 2 };
struct Slot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX];
};
Slot slots[kSlots];

int takeSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kTaken))
            return i;
    }
    return -1;
}

void removeLiveOutputs(int signalNumber)
{
    for (Slot& slot : slots)
        if (slot.state.load() == kLive)
            ::unlink(slot.name);
    ::_exit(128 + signalNumber);
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the name that is really written: the link stays
// and its target is replaced. A dangling link names the file it will create.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return path;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : directoryOf(path) + "/" + target;
    }
    return path;
}

unsigned createdFileMode()
{
    // umask() can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail()
{
    if (!failed_)
        error_ = std::strerror(errno);
    failed_ = true;
    return false;
}

bool OutputFile::open(const std::string& path)
{
    discard();
    path_ = path;
    failed_ = false;
    error_.clear();
    inPlace_ = false;

    // Devices and pipes (/dev/stdout, /proc/self/fd/N) are written as they
    // are: they cannot be replaced, and a rename would replace the node.
    if (path.starts_with("/dev/") || path.starts_with("/proc/")) {
        inPlace_ = true;
        target_ = path;
    } else {
        target_ = followLinks(path);
        struct stat info{};
        if (::stat(target_.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                errno = EISDIR;
                return fail();
            }
            inPlace_ = !S_ISREG(info.st_mode);
            mode_ = info.st_mode & 07777u;
        } else {
            mode_ = createdFileMode();
        }
    }

    if (inPlace_) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || fail();
    }

    // A hidden name beside the target: the same file system, so the rename
    // is atomic, and nothing half-written shows in a listing.
    const std::string pattern = directoryOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return fail();
    }
    slot_ = takeSlot();
    char local[PATH_MAX];
    char* name = slot_ >= 0 ? slots[slot_].name : local;
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    // Live before mkstemp fills in the name: a signal in between removes at
    // most a name that does not exist yet.
    if (slot_ >= 0)
        slots[slot_].state.store(kLive);
    fd_ = ::mkostemp(name, O_CLOEXEC);
    if (fd_ < 0) {
        const int why = errno;
        release();
        errno = why;
        return fail();
    }
    temporary_ = name;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (written == 0) {
            errno = ENOSPC;
            return fail();
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::commit()
{
    if (failed_ || fd_ < 0) {
        discard();
        return false;
    }
    if (inPlace_) {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || fail();
    }
    // The data reaches the disk before the name does: after a crash the old
    // file or the whole new one, never an empty one.
    bool ok = ::fsync(fd_) == 0 || fail();
    ok = ok && (::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 || fail());
    const int fd = fd_;
    fd_ = -1;
    // A network file system may report a failed write only here.
    ok = (::close(fd) == 0 || fail()) && ok;
    ok = ok && (::rename(temporary_.c_str(), target_.c_str()) == 0 || fail());
    if (!ok) {
        release();
        return false;
    }
    temporary_.clear();
    // The rename itself reaches the disk with the directory.
    const int directory = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    release();
    return true;
}

void OutputFile::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (slot_ >= 0) {
        slots[slot_].state.store(kFree);
        slot_ = -1;
    }
}

void OutputFile::discard() { release(); }

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    OutputFile file;
    const bool ok = file.open(path) && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

void removeOutputsOnSignals()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    struct sigaction action{};
    action.sa_handler = removeLiveOutputs;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
    // A file-size limit is a write that fails with "File too large", reported
    // like a full disk, rather than a signal that kills the process.
    ::signal(SIGXFSZ, SIG_IGN);
}
