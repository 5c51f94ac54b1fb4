#include "platform/Files.h"

#include "platform/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner of a POSIX file descriptor.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (write errors may surface here).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::string dir = TempDirectory();
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    constexpr std::string_view suffix = ".tmp";
    std::string path = dir + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return {};
    }
    ::close(fd);
    return path;
}

bool PathExists(const std::string& path)
{
    struct stat info
    {
    };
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
    FileDescriptor fd(OpenRetrying(path.c_str(), O_RDONLY, 0));
    if (fd.Get() < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(fd.Get(), &info) != 0) {
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        SetLastPlatformError(ERROR_ACCESS_DENIED);
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool WriteInPieces(const char* data, std::size_t length, std::size_t maxPiece,
                   const std::function<bool(const char*, std::size_t)>& sink)
{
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
    if (path.empty() || data == nullptr || length == 0) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    FileDescriptor fd(OpenRetrying(path.c_str(), flags, 0666));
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
    if (!fd.Close()) {
        if (written) {
            SetLastPlatformErrorFromErrno(errno);
        }
        return false;
    }
    return written;
}

bool ReplaceFileAtomically(const std::string& path, const char* data, std::size_t length)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || (data == nullptr && length != 0)) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // Beside the target, so that the rename stays within one file system.
    std::string temporary =
        directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        SetLastPlatformErrorFromErrno(errno);
        return false;
    }
    // mkostemp creates the file with mode 0600 whatever the umask; fchmod keeps it so should the
    // C library ever differ.
    bool ok = ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0;
    for (std::size_t done = 0; ok && done < length;) {
        const ssize_t n = ::write(fd.Get(), data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n >= 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd.Get()) == 0;
    const int savedErrno = errno;
    ok = fd.Close() && ok;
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
    return true;
}

bool RemoveFile(const std::string& path)
{
    if (path.empty() || ::unlink(path.c_str()) != 0) {
        SetLastPlatformErrorFromErrno(path.empty() ? ENOENT : errno);
        return false;
    }
    return true;
}
