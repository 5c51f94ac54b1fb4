// Reader of private-profile (INI) files with the rules of the platform the system was written
// for. Files are read in the platform's encoding (UTF-8) and never written.
//
//   [Section]          ; names compared without regard to case, blanks around them trimmed
//   key = value        ; blanks around key and value trimmed; "value" or 'value' loses its quotes
//   ; comment          ; lines starting with ';' are ignored
//
// Only the first section with a given name is searched, and in it the first matching key wins.
// A line ends at LF, CR+LF or a lone CR (files written on old systems).
//
// Only a regular file of at most ProfileMaxFileSize bytes is read. A directory, FIFO, device or
// a larger file reads as a missing one; the state tells the caller why, for its log.
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <string>
#include <string_view>

/// Size of the value buffer the readers emulate: a value is cut to ProfileBufferSize - 1 bytes
/// (never inside a UTF-8 sequence).
inline constexpr std::size_t ProfileBufferSize = 260;

/// Largest profile file that is read (1 MiB); configuration files are a few kilobytes.
inline constexpr std::size_t ProfileMaxFileSize = 1024 * 1024;

/// What was found at a profile file's path (the limit being ProfileMaxFileSize).
using ProfileFileState = RegularFileState;

/// A short English phrase for a state, for a log line ("not a regular file", ...).
const char* ProfileFileStateText(ProfileFileState state);

/// One profile file, read once. Every state but Read reads as an empty file, so that every key
/// falls back to its default. Never blocks on a FIFO and never reads more than the limit.
class TProfileFile
{
public:
    explicit TProfileFile(const std::string& path);

    ProfileFileState State() const { return m_state; }

    /// As ProfileString, from this file's text.
    std::string String(std::string_view section, std::string_view key,
                       std::string_view defaultValue) const;
    /// As ProfileInt, from this file's text.
    int Int(std::string_view section, std::string_view key, int defaultValue) const;

private:
    ProfileFileState m_state = ProfileFileState::Missing;
    std::string m_content;
};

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
