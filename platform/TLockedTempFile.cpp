#include "platform/TLockedTempFile.h"

#include "platform/FileDescriptor.h"
#include "platform/Files.h"
#include "platform/LastError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view LOCK_SUFFIX = ".lock";
constexpr std::size_t UNIQUE_LENGTH = 6;
constexpr int CREATE_ATTEMPTS = 8;

std::string Directory()
{
    std::string dir = TempDirectory();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock file's name for one of our names: "<prefix>XXXXXX.lock".
std::string LockNameFor(std::string_view name, std::string_view prefix)
{
    const std::size_t start = name.front() == '.' ? 1 : 0;
    return std::string(name.substr(start, prefix.size() + UNIQUE_LENGTH)) + std::string(LOCK_SUFFIX);
}

} // namespace

TLockedTempFile::TLockedTempFile(std::string_view prefix, std::string_view suffix)
{
    if (prefix.find('/') != std::string_view::npos || suffix.find('/') != std::string_view::npos ||
        suffix == LOCK_SUFFIX) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return;
    }
    const std::string dir = Directory();
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        std::string lockPath = dir + "/" + std::string(prefix) + "XXXXXX" + std::string(LOCK_SUFFIX);
        const int lock =
            ::mkostemps(lockPath.data(), static_cast<int>(LOCK_SUFFIX.size()), O_CLOEXEC);
        if (lock < 0) {
            SetLastPlatformErrorFromErrno(errno);
            return;
        }
        // A sweep may have found the new lock file unlocked and removed it before the lock was
        // taken: the lock then holds a file that has no name any more, and the run starts anew.
        struct stat locked
        {
        };
        struct stat named
        {
        };
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock, &locked) != 0 ||
            ::stat(lockPath.c_str(), &named) != 0 || !SameFile(locked, named)) {
            ::close(lock);
            continue;
        }
        std::string path =
            lockPath.substr(0, lockPath.size() - LOCK_SUFFIX.size()) + std::string(suffix);
        const int data = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                S_IRUSR | S_IWUSR);
        if (data < 0) {
            const int error = errno;
            ::unlink(lockPath.c_str());
            ::close(lock);
            if (error == EEXIST)
                continue;
            SetLastPlatformErrorFromErrno(error);
            return;
        }
        ::close(data);
        m_path = std::move(path);
        m_lockPath = std::move(lockPath);
        m_lockFd = lock;
        return;
    }
    SetLastPlatformError(ERROR_FILE_EXISTS);
}

TLockedTempFile::~TLockedTempFile()
{
    if (m_lockFd < 0)
        return;
    // The data file first: while its lock file is held no sweep touches it.
    ::unlink(m_path.c_str());
    ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
}

bool TLockedTempFile::IsOwnName(std::string_view name, std::string_view prefix,
                                std::string_view suffix)
{
    if (IsTemporaryName(name, prefix, suffix) || IsTemporaryName(name, prefix, LOCK_SUFFIX))
        return true;
    // ".<data file name>.XXXXXX"
    const std::size_t dataNameLength = prefix.size() + UNIQUE_LENGTH + suffix.size();
    return name.size() == 1 + dataNameLength + 1 + UNIQUE_LENGTH && name.front() == '.' &&
           IsTemporaryName(name.substr(1, dataNameLength), prefix, suffix) &&
           IsTemporaryName(name.substr(1 + dataNameLength), ".", "");
}

std::size_t TLockedTempFile::RemoveUnheld(std::string_view prefix, std::string_view suffix)
{
    return RemoveOwnFilesIf(Directory(), [&](int dirFd, std::string_view name, const struct stat&) {
        if (!IsOwnName(name, prefix, suffix))
            return false;
        // Every file of a run is held through its lock file; a file whose lock file is gone
        // belongs to no run. (A lock file that readdir brings first is removed at once, and the
        // files it held, left without one, in their turn.)
        const std::string lockName = LockNameFor(name, prefix);
        const TFileDescriptor lock(
            ::openat(dirFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (lock.Get() < 0)
            return errno == ENOENT;
        return ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0; // else a live run holds it
    });
}
