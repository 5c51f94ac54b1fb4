// Reader of private-profile (INI) files with the rules of the platform the system was written
// for. Files are read in the platform's encoding (UTF-8) and never written.
//
//   [Section]          ; names compared without regard to case, blanks around them trimmed
//   key = value        ; blanks around key and value trimmed; "value" or 'value' loses its quotes
//   ; comment          ; lines starting with ';' are ignored
//
// Only the first section with a given name is searched, and in it the first matching key wins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Size of the value buffer the readers emulate: a value is cut to ProfileBufferSize - 1 bytes
/// (never inside a UTF-8 sequence).
inline constexpr std::size_t ProfileBufferSize = 260;

/// Value of key in section of the file at path. Returns defaultValue (trailing blanks removed,
/// cut to the buffer) when the file, the section or the key is missing, or the key is empty.
std::string ProfileString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& path);

/// Integer value of key: defaultValue when the key is missing or its value is empty; otherwise
/// optional blanks and sign, then decimal digits (or hexadecimal after "0x"); the rest of the
/// text is ignored, and a value without digits reads as 0. Overflow wraps around 32 bits.
int ProfileInt(std::string_view section, std::string_view key, int defaultValue,
               const std::string& path);

/// Reads an integer from text by the rules of ProfileInt (without the default case).
int ProfileParseInt(std::string_view text);
