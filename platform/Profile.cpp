#include "platform/Profile.h"

#include "platform/AsciiText.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Blanks around names and values; Ctrl-Z counts too, as files from old editors end with one.
constexpr std::string_view PROFILE_BLANKS{" \t\r\n\v\f\x1a", 7};

std::string_view Trim(std::string_view text)
{
    return TrimAscii(text, PROFILE_BLANKS);
}

// Cuts text to the emulated buffer without splitting a UTF-8 sequence.
std::string CutToBuffer(std::string_view text)
{
    constexpr std::size_t limit = ProfileBufferSize - 1;
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t end = limit;
    // Step back over continuation bytes to the lead byte of the sequence that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

std::string_view StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Reads the file at path into content when it is a regular file of at most the limit. The kind
// is looked at before the file is opened, so that a FIFO or device is never opened at all, and
// again on the open descriptor, in case the path was swapped in between.
ProfileFileState ReadProfileFile(const std::string& path, std::string& content)
{
    content.clear();
    if (path.empty())
        return ProfileFileState::Missing;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ProfileFileState::Missing
                                                   : ProfileFileState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return ProfileFileState::NotRegular;
    if (static_cast<uint64_t>(info.st_size) > ProfileMaxFileSize)
        return ProfileFileState::TooLarge;

    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    TFileDescriptor fd(opened);
    if (fd.Get() < 0)
        return errno == ENOENT ? ProfileFileState::Missing : ProfileFileState::Unreadable;
    if (::fstat(fd.Get(), &info) != 0)
        return ProfileFileState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return ProfileFileState::NotRegular;

    // A file that grows while it is read stops at one byte past the limit.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char piece[65536];
    while (content.size() <= ProfileMaxFileSize) {
        const ssize_t n = ::read(fd.Get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            content.clear();
            return ProfileFileState::Unreadable;
        }
        if (n == 0)
            break;
        content.append(piece, static_cast<std::size_t>(n));
    }
    if (content.size() > ProfileMaxFileSize) {
        content.clear();
        return ProfileFileState::TooLarge;
    }
    return ProfileFileState::Read;
}

// The next line of rest (without its end), moving rest past the line end: LF, CR+LF or CR.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
    } else {
        const std::size_t after =
            rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? end + 2 : end + 1;
        rest.remove_prefix(after);
    }
    return line;
}

// Finds the raw (trimmed, still quoted) value of key in the first section named section.
std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key)
{
    if (key.empty()) {
        return std::nullopt;
    }
    std::string_view rest(content);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    bool inSection = false;
    bool sectionSeen = false;
    while (!rest.empty()) {
        const std::string_view line = Trim(NextLine(rest));
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) {
                continue; // not a section header; ignored
            }
            if (inSection) {
                return std::nullopt; // only the first matching section is searched
            }
            inSection = !sectionSeen && EqualsNoCaseAscii(Trim(line.substr(1, close - 1)), wantedSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        if (EqualsNoCaseAscii(Trim(line.substr(0, equals)), wantedKey)) {
            return Trim(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

} // namespace

const char* ProfileFileStateText(ProfileFileState state)
{
    switch (state) {
    case ProfileFileState::Read:
        return "read";
    case ProfileFileState::Missing:
        return "missing";
    case ProfileFileState::NotRegular:
        return "not a regular file";
    case ProfileFileState::TooLarge:
        return "larger than 1 MiB";
    case ProfileFileState::Unreadable:
        return "cannot be read";
    }
    return "unknown";
}

TProfileFile::TProfileFile(const std::string& path)
{
    m_state = ReadProfileFile(path, m_content);
}

std::string TProfileFile::String(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const
{
    if (const auto value = FindValue(m_content, section, key)) {
        return CutToBuffer(StripQuotes(*value));
    }
    // Only trailing blanks are cut from a default.
    defaultValue = defaultValue.substr(0, defaultValue.find_last_not_of(PROFILE_BLANKS) + 1);
    return CutToBuffer(defaultValue);
}

int TProfileFile::Int(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string text = String(section, key, "");
    if (text.empty()) {
        return defaultValue;
    }
    return ProfileParseInt(text);
}

std::string ProfileString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& path)
{
    return TProfileFile(path).String(section, key, defaultValue);
}

int ProfileParseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        value = value * base + digit;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int>(value);
}

int ProfileInt(std::string_view section, std::string_view key, int defaultValue,
               const std::string& path)
{
    return TProfileFile(path).Int(section, key, defaultValue);
}
