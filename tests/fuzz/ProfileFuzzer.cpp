// Arbitrary bytes as a configuration file, read by the INI reader. Every read must end: no
// crash, no leak, no hang; a value is one line (no CR or LF, whatever the line ends), never
// longer than the emulated buffer, and a key that is not there gives the default.
#include "platform/Profile.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// One file for the whole run, rewritten for every input; in memory where the system has such a
// folder, as a disk would slow every run down.
const std::string& FilePath()
{
    static const std::string path = [] {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/profile-fuzz-XXXXXX"
                                                              : "/tmp/profile-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        Check(fd >= 0);
        ::close(fd);
        return pattern;
    }();
    return path;
}

void CheckValue(const TProfileFile& file, std::string_view section, std::string_view key)
{
    const std::string value = file.String(section, key, "dflt");
    Check(value.size() < ProfileBufferSize);
    Check(value.find_first_of("\r\n") == std::string::npos);
    (void)file.Int(section, key, -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = FilePath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    Check(fd >= 0);
    Check(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);

    const TProfileFile file(path);
    Check(file.State() == ProfileFileState::Read);
    CheckValue(file, "OPTIONS", "OPT_LOGGING");
    CheckValue(file, "PLUGINS", "RAPLUGIN_KAVISTO_MSS_URL");
    CheckValue(file, "HTTP", "TIMEOUT");
    // A section and key named by the input itself: its first two lines.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second != std::string::npos)
        CheckValue(file, std::string_view(text).substr(0, first),
                   std::string_view(text).substr(first + 1, second - first - 1));
    Check(file.String("NO SUCH SECTION \x01", "KEY", "dflt") == "dflt");
    return 0;
}
