// A temporary file that one run owns from its creation to its removal, held by a lock so that
// the start-up sweep of another process (RemoveUnheld) never takes it from a live run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Creates "<temporary directory>/<prefix>XXXXXX<suffix>" (new, empty, mode 0600) together with
/// the lock file "<prefix>XXXXXX.lock" of the same stem, which it holds locked (flock) as long
/// as the object lives. The lock sits on a file of its own because the owner hands the data file
/// to other programs, which may replace it with a new file of the same name rather than write
/// into it. The destructor removes the data file (whatever file the name then names) and the
/// lock file, on every way out of the run: a return or an exception.
class TLockedTempFile
{
public:
    TLockedTempFile(std::string_view prefix, std::string_view suffix);
    ~TLockedTempFile();
    TLockedTempFile(const TLockedTempFile&) = delete;
    TLockedTempFile& operator=(const TLockedTempFile&) = delete;

    /// The data file; empty when it could not be made (the last platform error says why).
    const std::string& Path() const { return m_path; }

    /// Removes from the temporary directory the calling user's files of this kind (data files,
    /// their lock files, and the hidden ".<data file>.XXXXXX" temporaries of an interrupted
    /// replacement) whose lock no process holds, whatever their age. Files of other users,
    /// symbolic links and other names are never touched. Returns the number of files removed.
    static std::size_t RemoveUnheld(std::string_view prefix, std::string_view suffix);

    /// True for the names RemoveUnheld looks at.
    static bool IsOwnName(std::string_view name, std::string_view prefix, std::string_view suffix);

private:
    std::string m_path;
    std::string m_lockPath;
    int m_lockFd = -1;
};
