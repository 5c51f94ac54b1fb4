// File helpers shared by the plug-in's floors: existence, temporary files, sizes, writing and path
// splitting. File paths are UTF-16, as the form program's command line is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <string_view>

namespace quendel {

/// True when something exists at path; false for an empty path.
bool FileExists(const std::string& path);
bool FileExists(const std::u16string& path);

/// Creates a new, empty, uniquely named file with the name prefix in the temporary directory
/// ($TMPDIR or /tmp), mode 0600, and returns its path; an empty text on failure.
std::u16string MakeTempFile(std::u16string_view prefix);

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

} // namespace quendel
