// Small helpers shared by the plug-in: random passwords, code-page conversions, string helpers,
// and the file and process utilities of the form-program launch. Narrow strings are in the
// platform's code page (UTF-8); file paths and the form program's command line are UTF-16.
#pragma once

#include "platform/Encoding.h" // MbToWide, WideToMb, CP_ACP

#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

namespace quendel {

/// Alphabet of RandomText, in this order.
inline constexpr std::string_view RandomTextAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

/// A text of length characters from RandomTextAlphabet: each character is a 32-bit number from
/// OpenSSL's generator taken modulo 62. An empty text when the generator fails.
std::string RandomText(std::size_t length);

/// Removes from the start, then from the end of text every character that belongs to set.
void TrimChars(std::string& text, std::string_view set);

/// text with every occurrence of search replaced, scanning from the start and continuing after
/// each inserted replacement. An empty search text leaves text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement);

/// Position of the first occurrence of search in text (the last one when fromEnd), or
/// std::string::npos when there is none or search is empty. *after receives the position just
/// after the match when given.
std::size_t FindText(std::string_view text, std::string_view search, bool fromEnd = false,
                     std::size_t* after = nullptr);

/// Splits text at the first occurrence of separator: first is the part before, second
/// everything after. False (first and second untouched) when separator is empty, absent or
/// starts the text.
bool SplitOnce(std::string_view text, std::string_view separator, std::string& first,
               std::string& second);

/// Appends to pieces every piece of text between separators (empty pieces included) and the
/// piece after the last separator, unless that one is empty and dropEmptyLast is set. False for
/// an empty text or separator.
bool SplitAll(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
              bool dropEmptyLast = false);

/// text with each byte upper-cased by the single-byte rules (ASCII letters; bytes of multibyte
/// characters are kept).
std::string ToUpper(std::string_view text);

/// Compares two texts without regard to letter case (Unicode simple case folding of the
/// characters). 0 means equal; the sign gives the order otherwise. A null pointer counts as an
/// empty text.
int CompareNoCase(std::string_view a, std::string_view b);
int CompareNoCase(const char* a, const char* b);
/// True when CompareNoCase(a, b) is 0.
inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

/// True for the result codes of a failed HTTPS exchange, 131 to 140.
bool IsConnectionError(int code);

/// True when something exists at path; false for an empty path.
bool FileExists(const std::string& path);
bool FileExists(const std::u16string& path);

/// Creates a new, empty, uniquely named file with the name prefix in the temporary directory
/// ($TMPDIR or /tmp), mode 0600, and returns its path; an empty text on failure.
std::u16string MakeTempFile(std::u16string_view prefix);

/// Starts the command line as a new process without a shell and waits without time limit until
/// it ends. The first token is the program; blanks separate arguments and double quotes group
/// them (and are dropped). The process inherits the environment and no descriptors beyond 0-2,
/// and works in workingDirectory (the caller's current directory when empty). Returns 0 when the
/// process cannot be created (the last platform error tells why), else 1, with the exit code in
/// *exitCode when given.
int RunProcessAndWait(const std::u16string& commandLine,
                      const std::u16string& workingDirectory = {}, uint32_t* exitCode = nullptr);

/// Size of the regular file at path: 1 and size set, or 0 when it cannot be opened or sized.
int FileSize(const std::u16string& path, uint64_t& size);

/// Writes length bytes of data to path in pieces of at most 65535 bytes: without append the file
/// is created anew (replacing an old one), with append it is opened or created and written at its
/// end. 0 for an empty path, null data or length 0, and when a write fails.
int WriteFileBytes(const std::u16string& path, const void* data, std::size_t length, bool append);

/// Writes text to the file at path through a standard stream opened with
/// std::ios::out | mode; 1 when the stream stayed good, 0 otherwise or for an empty path.
int WriteTextFile(const std::string& path, std::string_view text,
                  std::ios_base::openmode mode = {});

/// Splits path at its last '/': directory is the part before, fileName the part after. Without
/// a '/' both are left empty.
void SplitPath(const std::string& path, std::string& directory, std::string& fileName);
void SplitPath(const std::u16string& path, std::u16string& directory, std::u16string& fileName);

/// Path of the module (the plug-in library or the program) that contains address; by default
/// the module this code is linked into. Empty when it cannot be found.
std::u16string OwnModulePath(const void* address = nullptr);

} // namespace quendel
