// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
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

void unlinkLiveOutputs()
{
    for (Slot& slot : slots)
        if (slot.state.load() == kLive)
            ::unlink(slot.name);
}

void removeLiveOutputs(int signalNumber)
{
    unlinkLiveOutputs();
    ::_exit(128 + signalNumber);
}

// The other signals that end a process keep ending it by themselves, as a
// parent may expect, once the hidden names are gone.
void removeLiveOutputsAndDie(int signalNumber)
{
    unlinkLiveOutputs();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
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

// A hidden name beside `target` with `suffix` (six characters): the same
// file system, so the rename is atomic, and nothing half-written shows in a
// listing. The final name's part is cut so that the whole stays within
// NAME_MAX: a final name of 255 bytes gets a temporary one too.
std::string hiddenNameFor(const std::string& target, const char* suffix)
{
    constexpr std::size_t kAround = 8;  // '.', '.' and the six characters
    const std::string base = baseNameOf(target);
    return directoryOf(target) + "/." + base.substr(0, NAME_MAX - kAround) + "." + suffix;
}

// Six characters for a temporary name; the caller tries again when the name
// is taken.
void randomSuffix(char (&suffix)[7])
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned long> calls{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long bits = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(now.tv_sec) << 20) ^
                         (static_cast<unsigned long>(::getpid()) << 40) ^ (calls.fetch_add(1) * 0x9e3779b97f4a7c15ul);
    for (int i = 0; i < 6; ++i) {
        suffix[i] = kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    suffix[6] = '\0';
}

std::string userName(unsigned uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? std::string(entry->pw_name) : std::to_string(uid);
}

std::string groupName(unsigned gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? std::string(entry->gr_name) : std::to_string(gid);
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

bool OutputFile::failWith(int error)
{
    errno = error;
    return fail();
}

bool OutputFile::open(const std::string& path, Accept accept)
{
    discard();
    path_ = path;
    failed_ = false;
    error_.clear();
    note_.clear();
    inPlace_ = false;
    replaces_ = false;
    target_ = path;

    struct stat info{};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failWith(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            if (accept == Accept::RegularFile) {
                error_ = "not a regular file";
                failed_ = true;
                return false;
            }
            // A device or a pipe (/dev/stdout, /proc/self/fd/N) is written
            // as it is: a rename would replace the node, not fill it.
            inPlace_ = true;
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            return fd_ >= 0 || fail();
        }
        target_ = followLinks(path);
        struct stat followed{};
        if (::stat(target_.c_str(), &followed) != 0 || followed.st_dev != info.st_dev ||
            followed.st_ino != info.st_ino) {
            // A link the kernel follows but whose text names no file, such
            // as /proc/self/fd/1 on a file the shell opened: there is no
            // name to put a new file under, so the file itself is rewritten.
            inPlace_ = true;
            target_ = path;
            fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return fd_ >= 0 || fail();
        }
        replaces_ = true;
        mode_ = info.st_mode & kKeptModeBits;
        oldUser_ = info.st_uid;
        oldGroup_ = info.st_gid;
    } else if (errno == ENOENT) {
        // Nothing there yet, or a link to nothing: the file is made where
        // the link points.
        target_ = followLinks(path);
        mode_ = createdFileMode();
    } else {
        // A link that loops, a path through a file, a directory that may
        // not be searched: the system's reason.
        return fail();
    }
    return createTemporary();
}

bool OutputFile::createTemporary()
{
    fd_ = ::open(directoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        // The name is given through /proc/self/fd at commit(); without /proc
        // mounted there would be no way to give it one.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::access(self.c_str(), F_OK) == 0) {
            unnamed_ = true;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // EISDIR and EINVAL are how kernels and libraries without O_TMPFILE
        // answer; anything else is the directory's own fault.
        return fail();
    }
    return createNamedTemporary();
}

bool OutputFile::createNamedTemporary()
{
    unnamed_ = false;
    const std::string pattern = hiddenNameFor(target_, "XXXXXX");
    if (pattern.size() >= PATH_MAX)
        return failWith(ENAMETOOLONG);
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
        return failWith(why);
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
        if (written == 0)
            return failWith(ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void OutputFile::keepOwner()
{
    struct stat now{};
    if (!replaces_ || ::fstat(fd_, &now) != 0 || (now.st_uid == oldUser_ && now.st_gid == oldGroup_))
        return;
    // Only root may give a file to another user; an owner may still give it
    // to a group of its own.
    if (::fchown(fd_, oldUser_, oldGroup_) != 0 && now.st_gid != oldGroup_) {
        // What the file became is read back below, whatever this answers.
        const int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), oldGroup_);
        static_cast<void>(groupOnly);
    }
    if (::fstat(fd_, &now) != 0 || (now.st_uid == oldUser_ && now.st_gid == oldGroup_))
        return;
    note_ = "'" + path_ + "' now belongs to " + userName(now.st_uid) + ":" + groupName(now.st_gid) +
            ", the file it replaced to " + userName(oldUser_) + ":" + groupName(oldGroup_) +
            "; only root may give a file to another user";
}

bool OutputFile::linkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // A new file takes its name in one step, and nothing else ever shows.
    if (!replaces_) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return fail();
        // Someone made the file meanwhile: it is replaced like any other.
    }
    // No call links over an existing name: the file gets a hidden name of
    // its own for the moment until the rename, during which only SIGKILL
    // could leave it behind (removeOutputsOnSignals() covers the others).
    slot_ = takeSlot();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[7];
        randomSuffix(suffix);
        const std::string name = hiddenNameFor(target_, suffix);
        if (name.size() >= PATH_MAX)
            return failWith(ENAMETOOLONG);
        if (slot_ >= 0) {
            std::memcpy(slots[slot_].name, name.c_str(), name.size() + 1);
            slots[slot_].state.store(kLive);
        }
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            return fail();
    }
    return failWith(EEXIST);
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
    // file or the whole new one, never an empty one. The owner goes first:
    // a change of owner clears the mode's set-id bits.
    bool ok = ::fsync(fd_) == 0 || fail();
    if (ok)
        keepOwner();
    ok = ok && (::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 || fail());
    ok = ok && (!unnamed_ || linkUnnamed());
    const int fd = fd_;
    fd_ = -1;
    if (unnamed_) {
        // The hidden name lives only from the link to the rename, two calls
        // with nothing between them: a SIGKILL there is all that can leave
        // it. The data is already on the disk (fsync reported any failed
        // write), so closing after the rename loses nothing.
        if (ok && !temporary_.empty()) {
            ok = ::rename(temporary_.c_str(), target_.c_str()) == 0 || fail();
            if (ok)
                temporary_.clear();
        }
        ok = (::close(fd) == 0 || fail()) && ok;
    } else {
        // A network file system may report a failed write only here.
        ok = (::close(fd) == 0 || fail()) && ok;
        if (ok && !temporary_.empty())
            ok = ::rename(temporary_.c_str(), target_.c_str()) == 0 || fail();
    }
    if (!ok) {
        // A new file linked under its final name before a failed close is
        // no whole file either.
        if (unnamed_ && !replaces_ && temporary_.empty())
            ::unlink(target_.c_str());
        release();
        return false;
    }
    temporary_.clear();
    // The new name itself reaches the disk with the directory.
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
    unnamed_ = false;
}

void OutputFile::discard() { release(); }

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error,
                         OutputFile::Accept accept)
{
    OutputFile file;
    const bool ok = file.open(path, accept) && file.write(bytes) && file.commit();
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
    // Between the hidden name and the rename that replaces a file, any of
    // these would otherwise leave the hidden name behind. One the process was
    // told to ignore stays ignored.
    struct sigaction dying{};
    dying.sa_handler = removeLiveOutputsAndDie;
    sigfillset(&dying.sa_mask);
    for (int signalNumber : {SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR}) {
        struct sigaction now{};
        if (::sigaction(signalNumber, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            ::sigaction(signalNumber, &dying, nullptr);
    }
    // A file-size limit is a write that fails with "File too large", reported
    // like a full disk, rather than a signal that kills the process.
    ::signal(SIGXFSZ, SIG_IGN);
}
