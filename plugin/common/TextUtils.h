// Text helpers shared by the plug-in's floors: random passwords, code-page conversions and string
// helpers. Narrow strings are in the platform's code page (UTF-8).
#pragma once

#include "platform/Encoding.h" // MbToWide, WideToMb, CP_ACP

#include <cstddef>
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

} // namespace quendel
