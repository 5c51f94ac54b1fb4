// Conversions between the narrow strings of the plug-in (UTF-8, the platform's code page) and the
// UTF-16 strings used for file paths, command lines and the form program's texts.
#pragma once

#include <string>
#include <string_view>

/// Code page numbers accepted by the conversions. CP_ACP is the platform's code page, UTF-8.
inline constexpr unsigned CP_ACP = 0;
inline constexpr unsigned CP_UTF8 = 65001;

/// UTF-8 (CP_ACP or CP_UTF8) to UTF-16. Invalid byte sequences become U+FFFD, as the platform
/// conversion does without flags. An empty input, or an unsupported code page, gives an empty text.
std::u16string MbToWide(std::string_view text, unsigned codePage = CP_ACP);

/// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD. An empty input gives an empty text.
std::string WideToMb(std::u16string_view text);
