/*
 * Reads values from an INI-style text held in memory. TProfileFile loads its file once in the
 * constructor, and each String or Int call scans the whole content again: it looks for the first
 * section header whose name matches section, then for the first key in that section. A value that
 * is found is trimmed, loses one pair of surrounding quotes and is cut to ProfileBufferSize - 1
 * bytes on a UTF-8 boundary. Int parses that text with ProfileParseInt. ProfileString and
 * ProfileInt build a fresh TProfileFile from path on every call.
 */
#include "platform/Profile.h"

#include "platform/AsciiText.h"

#include <optional>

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
    // One byte of the emulated buffer is kept for the terminating zero, so at most this many bytes
    // survive.
    constexpr std::size_t limit = ProfileBufferSize - 1;
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t end = limit;
    // Step back over continuation bytes to the lead byte of the sequence that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        // For example, if a two-byte sequence has its lead byte at limit - 1 and its continuation
        // at limit, end steps back once to limit - 1, and the result keeps limit - 1 bytes without
        // a half sequence.
        --end;
    }
    return std::string(text.substr(0, end));
}

std::string_view StripQuotes(std::string_view value)
{
    // Only one pair whose two ends match is removed: "\"a\"" gives a, while "'a\"" and a lone
    // quote stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The next line of rest (without its end), moving rest past the line end: LF, CR+LF or CR.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
    } else {
        // A CR directly followed by LF is consumed as one line end; a lone CR, including one at
        // the very end, counts as one line end by itself. For example, "a\r\nb" yields "a" and
        // leaves "b".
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
    // With an empty key nothing can match, so the caller falls back to its default.
    if (key.empty()) {
        return std::nullopt;
    }
    std::string_view rest(content);
    // A leading UTF-8 byte order mark would otherwise become part of the first line and hide a
    // section header there.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    bool inSection = false;
    bool sectionSeen = false;
    while (!rest.empty()) {
        const std::string_view line = Trim(NextLine(rest));
        // Only lines whose first non-blank character is ';' are comments; a ';' later in a line
        // stays part of the value.
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) {
                // Such a line does not end the current section, so keys after it still count as
                // part of that section.
                continue; // not a section header; ignored
            }
            if (inSection) {
                // Reaching the next header after the matching section ends the search, so a
                // section name that appears again later is never read.
                return std::nullopt; // only the first matching section is searched
            }
            // The name is the text between '[' and the last ']' on the line, trimmed and compared
            // with EqualsNoCaseAscii.
            inSection = !sectionSeen && EqualsNoCaseAscii(Trim(line.substr(1, close - 1)), wantedSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        // The line is split at the first '=', so a value may itself contain '=' characters.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        if (EqualsNoCaseAscii(Trim(line.substr(0, equals)), wantedKey)) {
            // The first matching key wins; a duplicate key further down the same section is
            // ignored.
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
    // Reached only for a value outside the named enumerators.
    return "unknown";
}

TProfileFile::TProfileFile(const std::string& path)
{
    // m_state records why m_content may be empty; lookups still run and simply find nothing.
    m_state = ReadRegularFile(path, ProfileMaxFileSize, m_content);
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
    // A missing key and a key with an empty value (as in "key=") both give defaultValue, because
    // String is called with an empty default.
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
    // Every control character and the space count as leading blanks here.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // Only a "0x" or "0X" prefix changes the base; a leading zero alone stays decimal, so "010"
    // gives 10.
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
            // Parsing stops at the first character that is not a digit and keeps what came before,
            // so "12abc" gives 12 and "abc" gives 0.
            break;
        }
        // Arithmetic is unsigned 32-bit, so digits beyond that range wrap modulo 2^32 instead of
        // failing.
        value = value * base + digit;
    }
    if (negative) {
        // Negation is done in unsigned arithmetic before the final cast, so "-0x10" gives -16.
        value = 0u - value;
    }
    return static_cast<int>(value);
}

int ProfileInt(std::string_view section, std::string_view key, int defaultValue,
               const std::string& path)
{
    return TProfileFile(path).Int(section, key, defaultValue);
}
