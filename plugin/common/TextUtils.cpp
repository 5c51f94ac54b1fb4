/*
 * Implements the plug-in's string helpers on std::string_view. Case-insensitive comparison is the
 * involved part: ASCII-only texts fold byte by byte, while others are decoded from UTF-8 to
 * UTF-16, joined into code points, and folded through a C.UTF-8 locale created once per process.
 * RandomText draws one 32-bit number per character from the platform's random source.
 */
#include "plugin/common/TextUtils.h"

#include "platform/AsciiText.h"
#include "platform/Random.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace quendel {

namespace {

// A UTF-8 character locale for case folding, independent of the process locale. Falls back to
// ASCII folding when the locale is not available.
locale_t Utf8Locale()
{
    // Created on first use and kept for the process; when C.UTF-8 is unavailable the locale is
    // null, and FoldCase then returns non-ASCII characters unchanged.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

char32_t FoldCase(char32_t c)
{
    // ASCII folds without the locale, A-Z to a-z; for example 'Q' (0x51) becomes 'q' (0x71).
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    const locale_t locale = Utf8Locale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return c;
    }
    // Going through upper case and then lower case lets letters whose lower forms differ but share
    // an upper form fold to the same value.
    return static_cast<char32_t>(
        towlower_l(static_cast<wint_t>(towupper_l(static_cast<wint_t>(c), locale)), locale));
}

// Code points of a UTF-16 text (surrogate pairs joined).
std::u32string CodePoints(std::string_view text)
{
    const std::u16string wide = MbToWide(text, CP_UTF8);
    std::u32string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // A high surrogate is joined only with a following low surrogate; an unpaired surrogate
        // passes through as its own value.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // For example 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

} // namespace

std::string RandomText(std::size_t length)
{
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        uint32_t number = 0;
        // A failing generator discards the characters made so far, so the result is empty rather
        // than short.
        if (!RandomBytes(&number, sizeof number)) {
            return {};
        }
        // The index is the number modulo 62; for example 100 gives index 38, which is 'C'.
        text += RandomTextAlphabet[number % RandomTextAlphabet.size()];
    }
    return text;
}

void TrimChars(std::string& text, std::string_view set)
{
    text = std::string(TrimAscii(text, set));
}

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement)
{
    // An empty search would match at every position without advancing, so the text is returned as
    // it is.
    if (search.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(search, from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // The search resumes after the match, so inserted text is never scanned again: "aa" with
        // "a" replaced by "aa" gives "aaaa".
        from = at + search.size();
    }
}

std::size_t FindText(std::string_view text, std::string_view search, bool fromEnd,
                     std::size_t* after)
{
    if (search.empty()) {
        return std::string::npos;
    }
    const std::size_t at = fromEnd ? text.rfind(search) : text.find(search);
    if (at != std::string_view::npos && after != nullptr) {
        *after = at + search.size();
    }
    return at == std::string_view::npos ? std::string::npos : at;
}

bool SplitOnce(std::string_view text, std::string_view separator, std::string& first,
               std::string& second)
{
    if (separator.empty()) {
        return false;
    }
    const std::size_t at = text.find(separator);
    // A separator at position 0 counts as absent, so an empty first part is never produced.
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    first = std::string(text.substr(0, at));
    second = std::string(text.substr(at + separator.size()));
    return true;
}

bool SplitAll(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
              bool dropEmptyLast)
{
    if (text.empty() || separator.empty()) {
        return false;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            break;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    const std::string_view last = text.substr(from);
    // Pieces are appended without clearing the vector; for example "a\nb\n" split at "\n" gives
    // "a", "b" and, unless dropEmptyLast is set, a trailing empty piece.
    if (!last.empty() || !dropEmptyLast) {
        pieces.emplace_back(last);
    }
    return true;
}

std::string ToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    // Texts in ASCII alone (element values and states of the protocol) compare without being
    // converted: the same order as below, where ASCII folds A-Z to a-z.
    const auto ascii = [](std::string_view text) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        return true;
    };
    if (ascii(a) && ascii(b)) {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            const char32_t x = FoldCase(static_cast<unsigned char>(a[i]));
            const char32_t y = FoldCase(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        // When one text is a prefix of the other, the shorter one orders first: "ab" sorts before
        // "ABC".
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Non-ASCII texts are compared by code point, so a character of several UTF-8 bytes counts
    // once in the length comparison.
    const std::u32string left = CodePoints(a);
    const std::u32string right = CodePoints(b);
    const std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        const char32_t x = FoldCase(left[i]);
        const char32_t y = FoldCase(right[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    return left.size() < right.size() ? -1 : 1;
}

int CompareNoCase(const char* a, const char* b)
{
    return CompareNoCase(std::string_view(a != nullptr ? a : ""),
                         std::string_view(b != nullptr ? b : ""));
}

} // namespace quendel
