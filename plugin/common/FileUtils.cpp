/*
 * Wraps platform file calls for paths given as UTF-8 or UTF-16, converting UTF-16 paths to
 * multibyte first and reporting success as 1 or 0.
 */
#include "plugin/common/FileUtils.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

#include <fstream>

namespace quendel {

namespace {

template <class Char>
void SplitPathImpl(const std::basic_string<Char>& path, std::basic_string<Char>& directory,
                   std::basic_string<Char>& fileName)
{
    // Splits at the last slash: "/tmp/a.txt" gives "/tmp" and "a.txt", "/a" gives an empty
    // directory and "a", and "dir/" gives "dir" and an empty name.
    const std::size_t slash = path.rfind(Char('/'));
    // A path with no slash yields two empty strings, not the path as a file name.
    if (slash == std::basic_string<Char>::npos) {
        directory.clear();
        fileName.clear();
        return;
    }
    directory = path.substr(0, slash);
    fileName = path.substr(slash + 1);
}

} // namespace

bool FileExists(const std::string& path)
{
    return !path.empty() && PathExists(path);
}

bool FileExists(const std::u16string& path)
{
    return !path.empty() && PathExists(WideToMb(path));
}

std::u16string MakeTempFile(std::u16string_view prefix)
{
    const std::string path = CreateTempFile(WideToMb(prefix));
    // An empty result means the temporary file was not created.
    return path.empty() ? std::u16string() : MbToWide(path, CP_UTF8);
}

int FileSize(const std::u16string& path, uint64_t& size)
{
    return FileSizeOf(WideToMb(path), size) ? 1 : 0;
}

int WriteFileBytes(const std::u16string& path, const void* data, std::size_t length, bool append)
{
    return WriteBytesToFile(WideToMb(path), static_cast<const char*>(data), length, append) ? 1 : 0;
}

int WriteTextFile(const std::string& path, std::string_view text, std::ios_base::openmode mode)
{
    if (path.empty()) {
        return 0;
    }
    std::ofstream out(path, std::ios::out | mode);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // good() is false when the open, the write or the flush failed, so any of them returns 0.
    return out.good() ? 1 : 0;
}

void SplitPath(const std::string& path, std::string& directory, std::string& fileName)
{
    SplitPathImpl(path, directory, fileName);
}

void SplitPath(const std::u16string& path, std::u16string& directory, std::u16string& fileName)
{
    SplitPathImpl(path, directory, fileName);
}

} // namespace quendel
