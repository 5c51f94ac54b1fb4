// ASCII-only text helpers shared by every layer: protocol names, header names, INI keys and
// encoding names are compared and trimmed by these rules, never by the locale's.
#pragma once

#include <string_view>

/// The lower-case form of an ASCII letter; every other byte is returned as it is.
constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// True when `a` and `b` are equal, ignoring the case of ASCII letters.
constexpr bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

/// True when `text` starts with `prefix`, ignoring the case of ASCII letters.
constexpr bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

/// Blanks as the C locale's isspace() knows them.
inline constexpr std::string_view ASCII_BLANKS = " \t\r\n\v\f";

/// `text` without the characters of `set` at either end.
constexpr std::string_view TrimAscii(std::string_view text, std::string_view set = ASCII_BLANKS)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

/// The value of a base64 digit (A-Z a-z 0-9 + /), -1 for any other byte.
constexpr int Base64DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
