/*
 * Text, path and file helpers for the transport: splitting, searching, replacing and
 * case-insensitive comparison of UTF-8 text, plus wrappers that turn UTF-16 paths into multibyte
 * ones for the platform's file and process calls and report success as 1 or 0.
 */
#include "plugin/transport/Utils.h"

#include "platform/AsciiText.h"
#include "platform/Files.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"
#include "platform/Random.h"

#include <clocale>
#include <cwctype>
#include <fstream>
#include <locale.h>

namespace quendel {

namespace {

// A UTF-8 character locale for case folding, independent of the process locale. Falls back to
// ASCII folding when the locale is not available.
locale_t Utf8Locale()
{
    // Created once for the process and never freed; null when C.UTF-8 is missing, which leaves
    // non-ASCII characters unfolded.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

char32_t FoldCase(char32_t c)
{
    // ASCII folds by hand, without the locale, so A-Z becomes a-z even when the locale is missing.
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    const locale_t locale = Utf8Locale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return c;
    }
    // Upper then lower, so letters that share an uppercase form fold to one value.
    return static_cast<char32_t>(
        towlower_l(static_cast<wint_t>(towupper_l(static_cast<wint_t>(c), locale)), locale));
}

// Code points of a UTF-16 text (surrogate pairs joined).
std::u32string CodePoints(std::string_view text)
{
    // The UTF-8 text is first widened to UTF-16 and pairs are then joined, e.g. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate is kept as it is.
    const std::u16string wide = MbToWide(text, CP_UTF8);
    std::u32string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

template <class Char>
void SplitPathImpl(const std::basic_string<Char>& path, std::basic_string<Char>& directory,
                   std::basic_string<Char>& fileName)
{
    // Only '/' separates. With no slash both parts are cleared; '/x' gives an empty directory and
    // the name 'x', 'a/b/c' gives 'a/b' and 'c'.
    const std::size_t slash = path.rfind(Char('/'));
    if (slash == std::basic_string<Char>::npos) {
        directory.clear();
        fileName.clear();
        return;
    }
    directory = path.substr(0, slash);
    fileName = path.substr(slash + 1);
}

} // namespace

std::string RandomText(std::size_t length)
{
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        uint32_t number = 0;
        // A failed draw returns an empty text, never a part of one.
        if (!RandomBytes(&number, sizeof number)) {
            return {};
        }
        // Each character takes one 32-bit draw reduced modulo the alphabet's size.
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
    // An empty search would match everywhere; the text is returned unchanged instead.
    if (search.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Matches are replaced left to right without overlap and the replacement is not searched
    // again: 'aaa' with 'aa' replaced by 'b' gives 'ba'.
    while (true) {
        const std::size_t at = text.find(search, from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + search.size();
    }
}

std::size_t FindText(std::string_view text, std::string_view search, bool fromEnd,
                     std::size_t* after)
{
    // An empty search finds nothing; `after` is written only on a hit, with the index just past
    // the match.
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
    // A separator at the start would leave the first part empty and counts as no split; on false
    // both outputs are left untouched.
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
    // Pieces are appended to what `pieces` holds already. 'a,b,' with ',' gives a, b and, unless
    // dropEmptyLast, an empty last piece.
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
    if (!last.empty() || !dropEmptyLast) {
        pieces.emplace_back(last);
    }
    return true;
}

std::string ToUpper(std::string_view text)
{
    // Only a-z change; bytes of multibyte characters are left as they are.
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
    // Two ASCII texts are compared byte by byte after folding, so 'abc' against 'ABD' stops at c <
    // d and gives -1; a text that is a prefix of the other sorts first.
    if (ascii(a) && ascii(b)) {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            const char32_t x = FoldCase(static_cast<unsigned char>(a[i]));
            const char32_t y = FoldCase(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Otherwise both are compared by code point, so a character outside the BMP counts once, not
    // as two UTF-16 units.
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
    // A null pointer compares as an empty text.
    return CompareNoCase(std::string_view(a != nullptr ? a : ""),
                         std::string_view(b != nullptr ? b : ""));
}

bool IsConnectionError(int code)
{
    return code >= 131 && code <= 140;
}

bool FileExists(const std::string& path)
{
    // An empty path is false without asking the file system.
    return !path.empty() && PathExists(path);
}

bool FileExists(const std::u16string& path)
{
    return !path.empty() && PathExists(WideToMb(path));
}

std::u16string MakeTempFile(std::u16string_view prefix)
{
    const std::string path = CreateTempFile(WideToMb(prefix));
    // An empty result means the file could not be created.
    return path.empty() ? std::u16string() : MbToWide(path, CP_UTF8);
}

int RunProcessAndWait(const std::u16string& commandLine, const std::u16string& workingDirectory,
                      uint32_t* exitCode)
{
    return RunCommandLineAndWait(WideToMb(commandLine), WideToMb(workingDirectory), exitCode) ? 1
                                                                                              : 0;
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
    // Nothing is written for an empty path. The stream's state after the flush also covers a
    // failed open, since writes to an unopened stream fail.
    if (path.empty()) {
        return 0;
    }
    std::ofstream out(path, std::ios::out | mode);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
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

std::u16string OwnModulePath(const void* address)
{
    // Without an address, the address of this function names the module that holds this code.
    const void* where =
        address != nullptr ? address : reinterpret_cast<const void*>(&OwnModulePath);
    return MbToWide(ModulePathOf(where), CP_UTF8);
}

} // namespace quendel
