// Small file operations over POSIX, reporting failures through the last platform error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Largest piece that WriteBytesToFile hands to one write call.
inline constexpr std::size_t MaxWritePiece = 65535;

/// The directory for temporary files: $TMPDIR when set and not empty, else "/tmp".
std::string TempDirectory();

/// Name ending of the files that CreateTempFile makes.
inline constexpr std::string_view TempFileSuffix = ".tmp";

/// Creates a new, empty, uniquely named file "<dir>/<prefix>XXXXXX.tmp" with mode 0600 in
/// TempDirectory() and returns its path; an empty text on failure. A prefix containing '/' is
/// refused.
std::string CreateTempFile(std::string_view prefix);

/// True when something (file or directory) exists at path.
bool PathExists(const std::string& path);

/// Size of the regular file at path. False when it cannot be opened for reading or is not a
/// regular file.
bool FileSizeOf(const std::string& path, uint64_t& size);

/// What was found at the path of a file that is read whole (a configuration file, a file that a
/// configuration names).
enum class RegularFileState
{
    Read,       ///< a regular file, read whole
    Missing,    ///< nothing there (or an empty path)
    NotRegular, ///< a directory, FIFO, device or socket: not opened
    TooLarge,   ///< more than the limit: not read
    Unreadable, ///< there, but it could not be looked at, opened or read
};

/// Reads the file at path into content when it is a regular file of at most maxSize bytes;
/// content is empty otherwise. The kind is looked at before the file is opened, so that a FIFO or
/// device is never opened at all, and again on the open descriptor, in case the path was swapped
/// in between; a file that grows while it is read stops one byte past the limit. Never blocks.
RegularFileState ReadRegularFile(const std::string& path, std::size_t maxSize,
                                 std::string& content);

/// Hands data to sink in consecutive pieces of at most maxPiece bytes, stopping at the first
/// piece the sink refuses. Returns whether every piece was accepted.
bool WriteInPieces(const char* data, std::size_t length, std::size_t maxPiece,
                   const std::function<bool(const char*, std::size_t)>& sink);

/// Writes data to the file at path in pieces of at most MaxWritePiece bytes. Without append the
/// file is created anew (an old one is truncated, keeping its mode); with append it is opened or
/// created and written at its end. New files get mode 0666 minus the umask. Stops at the first
/// failing write and returns false.
bool WriteBytesToFile(const std::string& path, const char* data, std::size_t length, bool append);

/// Writes data to the file at path, readable and writable by its owner only (mode 0600, also
/// for a file that existed with another mode), for files that carry personal data. A symbolic
/// link at path is not followed. False with the last platform error on failure.
bool WritePrivateFile(const std::string& path, const char* data, std::size_t length);

/// Replaces the file at path with data so that path holds either its old content or the whole
/// new one: the data go to a hidden temporary file ".<name>.XXXXXX" beside the target (mode
/// 0600, for files that carry personal data), are synced, and the file is renamed over the
/// target. On any failure the temporary file is removed, the target is untouched and the last
/// platform error is set. After a success, the temporaries of the same target that a killed
/// process left and that are older than StaleReplaceAge are removed (see RemoveStaleFiles).
bool ReplaceFileAtomically(const std::string& path, const char* data, std::size_t length);

/// Age from which a hidden temporary of ReplaceFileAtomically counts as left behind.
inline constexpr std::chrono::hours StaleReplaceAge{1};

/// True when name is prefix, then the six letters or digits that mkstemp() puts in place of
/// "XXXXXX", then suffix: a name that a temporary-file call with that pattern made.
bool IsTemporaryName(std::string_view name, std::string_view prefix, std::string_view suffix);

/// Removes the regular files directly in directory that belong to the calling user, whose name
/// isOurs accepts and that were last modified before olderThan. Symbolic links, other users'
/// files and names not accepted are never touched. Returns the number of files removed.
std::size_t RemoveStaleFiles(const std::string& directory,
                             const std::function<bool(std::string_view)>& isOurs,
                             std::chrono::system_clock::time_point olderThan);

/// Removes the file at path. False (with the last platform error) when it cannot be removed.
bool RemoveFile(const std::string& path);
