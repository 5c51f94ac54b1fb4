/*
 * Small POSIX file operations that report failure through the last platform error. OpenRetrying
 * and WriteAll repeat calls interrupted by EINTR, and OpenRegularFile checks on the opened
 * descriptor that it names a regular file. Four writers build on them: WriteBytesToFile,
 * WritePrivateFile, WriteFileInPlaceOrCreate, and ReplaceFileAtomically, which writes a temporary
 * file, syncs it, renames it over the target and then clears old temporaries through
 * RemoveStaleFiles and RemoveOwnFilesIf. TFileDescriptor owns each descriptor, so every return
 * path closes it. errno is saved before Close because close can overwrite it.
 */
#include "platform/Files.h"

#include "platform/CHandle.h"
#include "platform/FileDescriptor.h"
#include "platform/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_CLOEXEC is added to every open, so the descriptors do not pass into programs started by exec.
int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of data to fd, continuing short writes; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t length)
{
    // Each pass writes the rest, starting at `done`.
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens path and checks on the descriptor that it names a regular file (`info` receives its
// status). -1 with the last platform error otherwise: `notRegular` for anything else there.
// Opened non-blocking and never as a controlling terminal: a FIFO would hold the open until a
// peer comes; on a regular file the flag changes nothing.
int OpenRegularFile(const std::string& path, int flags, uint32_t notRegular, struct stat& info)
{
    const int fd = OpenRetrying(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return -1;
    }
    // fstat looks at the file actually opened, not at whatever the path names by now.
    const int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && S_ISREG(info.st_mode)) {
        return fd;
    }
    ::close(fd);
    // A failed fstat reports its errno; a file that is there but not regular reports `notRegular`.
    if (error != 0) {
        SetLastPlatformErrorFromErrno(error);
    } else {
        SetLastPlatformError(notRegular);
    }
    return -1;
}

} // namespace

std::string TempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir != nullptr && *dir != '\0') {
        return dir;
    }
    return "/tmp";
}

std::string CreateTempFile(std::string_view prefix)
{
    // A '/' would place the file outside TempDirectory, and a '\0' would cut the path short at the
    // C level.
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::string dir = TempDirectory();
    // Trailing slashes are stripped, but the root "/" is kept.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    // For example, prefix "abc" with TMPDIR unset gives "/tmp/abcXXXXXX.tmp"; mkstemps is told the
    // suffix length, 4, so it replaces only the six X's.
    std::string path = dir + "/" + std::string(prefix) + "XXXXXX" + std::string(TempFileSuffix);
    const int fd = ::mkstemps(path.data(), static_cast<int>(TempFileSuffix.size()));
    if (fd < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return {};
    }
    ::close(fd);
    // Only the path is returned; the empty file stays for the caller.
    return path;
}

bool PathExists(const std::string& path)
{
    struct stat info
    {
    };
    // An empty path is reported as ENOENT without calling stat.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        SetLastPlatformErrorFromErrno(path.empty() ? ENOENT : errno);
        return false;
    }
    return true;
}

bool FileSizeOf(const std::string& path, uint64_t& size)
{
    if (path.empty()) {
        SetLastPlatformError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    struct stat info
    {
    };
    // A file that is there but not regular is reported as ERROR_ACCESS_DENIED. The size comes from
    // fstat on the open descriptor, which is closed on return.
    const TFileDescriptor fd(OpenRegularFile(path, O_RDONLY, ERROR_ACCESS_DENIED, info));
    if (fd.Get() < 0) {
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

RegularFileState ReadRegularFile(const std::string& path, std::size_t maxSize, std::string& content)
{
    content.clear();
    if (path.empty())
        return RegularFileState::Missing;
    struct stat info
    {
    };
    // stat follows symbolic links. ENOTDIR (a path component that is not a directory) counts as
    // missing.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularFileState::Missing
                                                   : RegularFileState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RegularFileState::NotRegular;
    // For example, maxSize 100 and a 150-byte file give TooLarge without the file being opened.
    if (static_cast<uint64_t>(info.st_size) > maxSize)
        return RegularFileState::TooLarge;

    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    TFileDescriptor fd(opened);
    if (fd.Get() < 0)
        return errno == ENOENT ? RegularFileState::Missing : RegularFileState::Unreadable;
    // Checked again on the descriptor, in case the path was swapped after stat.
    if (::fstat(fd.Get(), &info) != 0)
        return RegularFileState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RegularFileState::NotRegular;

    // A file that grows while it is read stops at one byte past the limit.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char piece[65536];
    // Reading goes on while content is within maxSize; once it exceeds the limit, the check below
    // clears it and reports TooLarge.
    while (content.size() <= maxSize) {
        const ssize_t n = ::read(fd.Get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            content.clear();
            return RegularFileState::Unreadable;
        }
        if (n == 0)
            break;
        content.append(piece, static_cast<std::size_t>(n));
    }
    if (content.size() > maxSize) {
        content.clear();
        return RegularFileState::TooLarge;
    }
    return RegularFileState::Read;
}

bool WriteInPieces(const char* data, std::size_t length, std::size_t maxPiece,
                   const std::function<bool(const char*, std::size_t)>& sink)
{
    // A zero piece size would never advance, so it is refused. For example, length 150000 with
    // maxPiece 65535 gives pieces of 65535, 65535 and 18930 bytes.
    if (maxPiece == 0) {
        return false;
    }
    while (length > 0) {
        const std::size_t piece = length < maxPiece ? length : maxPiece;
        if (!sink(data, piece)) {
            return false;
        }
        data += piece;
        length -= piece;
    }
    return true;
}

bool WriteBytesToFile(const std::string& path, const char* data, std::size_t length, bool append)
{
    // Unlike the other writers, a zero length is refused here.
    if (path.empty() || data == nullptr || length == 0) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    TFileDescriptor fd(OpenRetrying(path.c_str(), flags, 0666));
    if (fd.Get() < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    const bool written =
        WriteInPieces(data, length, MaxWritePiece, [&](const char* p, std::size_t n) {
            // One piece is one logical write; a short write of the kernel is continued.
            while (n > 0) {
                const ssize_t done = ::write(fd.Get(), p, n);
                if (done < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    SetLastPlatformErrorFromErrno(errno);
                    return false;
                }
                p += done;
                n -= static_cast<std::size_t>(done);
            }
            return true;
        });
    // When the write failed, its error is kept; when only close failed, close's errno is reported.
    if (!fd.Close()) {
        if (written) {
            SetLastPlatformErrorFromErrno(errno);
        }
        return false;
    }
    return written;
}

bool WritePrivateFile(const std::string& path, const char* data, std::size_t length)
{
    // Null data are allowed only together with a zero length.
    if (path.empty() || (data == nullptr && length != 0)) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With O_NOFOLLOW, a symbolic link at the path makes open fail instead of writing through the
    // link.
    TFileDescriptor fd(
        OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    // A file that existed keeps its mode through O_TRUNC; it is narrowed before anything is
    // written into it.
    const bool ok = fd.Get() >= 0 && ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0 &&
                    WriteAll(fd.Get(), data, length);
    // The && chain stops at the first failure, and errno is saved before Close can change it.
    const int savedErrno = errno;
    if (!fd.Close() || !ok) {
        SetLastPlatformErrorFromErrno(ok ? errno : savedErrno);
        return false;
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& path, const char* data, std::size_t length)
{
    // A path that ends in '/' gives an empty name and is refused.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || (data == nullptr && length != 0)) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // For example, "/a/b.txt" gives directory "/a/" and temporary "/a/.b.txt.XXXXXX"; "b.txt"
    // gives "." and "./.b.txt.XXXXXX".
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // Beside the target, so that the rename stays within one file system.
    std::string temporary =
        directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    TFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    // mkostemp creates the file with mode 0600 whatever the umask; fchmod keeps it so should the
    // C library ever differ.
    bool ok = ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0;
    ok = ok && WriteAll(fd.Get(), data, length);
    // Synced before the rename, so the target never names data that have not reached storage.
    ok = ok && ::fsync(fd.Get()) == 0;
    const int savedErrno = errno;
    // Close comes first in the expression, so the descriptor is closed even after a failure.
    ok = fd.Close() && ok;
    // The rename replaces the target in one step. Whenever this branch is taken, the temporary is
    // unlinked and the target is untouched.
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        SetLastPlatformErrorFromErrno(ok ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the new name durable too; the file itself is complete either way.
    const int dirFd = OpenRetrying(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // A process killed between mkostemp and rename left its temporary (with all it held) beside
    // the target; an hour is far beyond any write of ours.
    const std::string prefix = "." + name + ".";
    // Matches only ".<name>." followed by six letters or digits with no suffix, last modified more
    // than StaleReplaceAge before now.
    RemoveStaleFiles(
        directory, [&prefix](std::string_view entry) { return IsTemporaryName(entry, prefix, ""); },
        std::chrono::system_clock::now() - StaleReplaceAge);
    return true;
}

bool WriteFileInPlaceOrCreate(const std::string& path, const char* data, std::size_t length)
{
    if (path.empty() || (data == nullptr && length != 0)) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    struct stat named
    {
    };
    // lstat does not follow a link. Only a missing name goes to ReplaceFileAtomically.
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT) {
            return ReplaceFileAtomically(path, data, length);
        }
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    // Without O_CREAT nothing new appears through a link whose target went away; a pipe without
    // reader is refused, not waited for (OpenRegularFile).
    struct stat opened
    {
    };
    // Anything that is not a regular file is refused with ERROR_INVALID_PARAMETER.
    TFileDescriptor fd(OpenRegularFile(path, O_WRONLY, ERROR_INVALID_PARAMETER, opened));
    if (fd.Get() < 0) {
        return false;
    }
    // The content is rewritten in the same file, so its mode, owner and hard links stay. Unlike
    // ReplaceFileAtomically, a failure part-way leaves the file cut short.
    bool ok = ::ftruncate(fd.Get(), 0) == 0;
    ok = ok && WriteAll(fd.Get(), data, length);
    ok = ok && ::fsync(fd.Get()) == 0;
    const int savedErrno = errno;
    if (!fd.Close() || !ok) {
        SetLastPlatformErrorFromErrno(ok ? errno : savedErrno);
        return false;
    }
    return true;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    constexpr std::size_t uniqueLength = 6;
    // For example, with prefix ".b.txt." and an empty suffix: ".b.txt.a1B2c3" is accepted,
    // ".b.txt.a1B2c" fails on length, and ".b.txt.a1-2c3" fails on the '-'.
    if (name.size() != prefix.size() + uniqueLength + suffix.size() ||
        name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size() + uniqueLength) != suffix) {
        return false;
    }
    for (const char c : name.substr(prefix.size(), uniqueLength)) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

std::size_t RemoveStaleFiles(const std::string& directory,
                             const std::function<bool(std::string_view)>& isOurs,
                             std::chrono::system_clock::time_point olderThan)
{
    // Compared in whole seconds with st_mtime.
    const auto limit = std::chrono::system_clock::to_time_t(olderThan);
    return RemoveOwnFilesIf(directory,
                            [&](int, std::string_view name, const struct stat& info) {
                                return isOurs(name) && info.st_mtime < limit;
                            });
}

std::size_t RemoveOwnFilesIf(
    const std::string& directory,
    const std::function<bool(int directoryFd, std::string_view name, const struct stat& info)>&
        remove)
{
    // An empty directory means the current one.
    const int dirFd =
        OpenRetrying(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dirFd < 0) {
        return 0;
    }
    // On success fdopendir takes over dirFd, and closedir (through the owner) closes both; on
    // failure it is closed by hand.
    DIR* listing = ::fdopendir(dirFd);
    if (listing == nullptr) {
        ::close(dirFd);
        return 0;
    }
    const TCHandle<DIR, ::closedir> owner(listing);
    const uid_t me = ::geteuid();
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info
        {
        };
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so S_ISREG fails for it. `remove` is asked
        // only about regular files owned by the effective user.
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != me || !remove(dirFd, name, info)) {
            continue;
        }
        // Names are resolved in the opened directory; a failed unlink is simply not counted.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool RemoveFile(const std::string& path)
{
    // An empty path is reported as ENOENT without calling unlink.
    if (path.empty() || ::unlink(path.c_str()) != 0) {
        SetLastPlatformErrorFromErrno(path.empty() ? ENOENT : errno);
        return false;
    }
    return true;
}
