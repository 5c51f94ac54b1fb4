#include "platform/Process.h"

#include "platform/LastError.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Owners of the spawn attribute objects, destroyed whatever happens in between.
class SpawnFileActions
{
public:
    SpawnFileActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnFileActions()
    {
        if (m_ok) {
            posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    bool Ok() const { return m_ok; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

class SpawnAttributes
{
public:
    SpawnAttributes() { m_ok = posix_spawnattr_init(&m_attributes) == 0; }
    ~SpawnAttributes()
    {
        if (m_ok) {
            posix_spawnattr_destroy(&m_attributes);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool Ok() const { return m_ok; }
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes{};
    bool m_ok = false;
};

// A relative program path is taken from the caller's current directory, also when the child is
// given another working directory.
std::string ResolveProgram(const std::string& program)
{
    if (program.empty() || program.front() == '/' || program.find('/') == std::string::npos) {
        return program;
    }
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return program;
    }
    return std::string(cwd) + "/" + program;
}

// Both ends of a pipe, closed when the run is over.
class TPipe
{
public:
    TPipe() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~TPipe()
    {
        if (m_ok) {
            CloseEnd(m_fds[0]);
            CloseEnd(m_fds[1]);
        }
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    bool Ok() const { return m_ok; }
    int ReadEnd() const { return m_fds[0]; }
    /// Writes all of data into the pipe and closes the writing end, which ends the reader's input.
    void WriteAndClose(std::string_view data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fds[1], data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        CloseEnd(m_fds[1]);
    }

private:
    static void CloseEnd(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inToken) {
                arguments.push_back(std::move(current));
                current.clear();
                inToken = false;
            }
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

bool RunCommandLineAndWait(std::string_view commandLine, const std::string& workingDirectory,
                           uint32_t* exitCode, std::string_view standardInput)
{
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty() || arguments.front().empty()) {
        SetLastPlatformError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (standardInput.size() > MaxStandardInput) {
        SetLastPlatformError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The input pipe: the child reads from one end, the caller writes into the other.
    std::optional<TPipe> input;
    if (!standardInput.empty()) {
        input.emplace();
        if (!input->Ok()) {
            SetLastPlatformErrorFromErrno(errno);
            return false;
        }
    }
    const std::string program = ResolveProgram(arguments.front());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) {
        SetLastPlatformError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    int rc = 0;
    if (input) {
        rc = posix_spawn_file_actions_adddup2(actions.Get(), input->ReadEnd(), STDIN_FILENO);
    }
    // Only standard input, output and error reach the child.
    if (rc == 0) {
        rc = posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    }
    if (rc == 0 && !workingDirectory.empty()) {
        rc = posix_spawn_file_actions_addchdir_np(actions.Get(), workingDirectory.c_str());
    }
    // The child starts with default signal dispositions and an empty signal mask, whatever the
    // host application has set up for itself.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(attributes.Get(), &all);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(attributes.Get(), &none);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setflags(attributes.Get(),
                                      POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    if (rc != 0) {
        SetLastPlatformErrorFromErrno(rc);
        return false;
    }

    pid_t pid = 0;
    if (program.find('/') == std::string::npos) {
        rc = posix_spawnp(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                          environ);
    } else {
        rc = posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                         environ);
    }
    if (rc != 0) {
        SetLastPlatformErrorFromErrno(rc);
        return false;
    }
    if (input) {
        // The caller still holds the read end, so the write cannot meet a closed pipe (and its
        // signal) even when the child has already ended; the bytes fit into the pipe at once.
        input->WriteAndClose(standardInput);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // The child exists but cannot be waited for (someone else reaped it).
            SetLastPlatformErrorFromErrno(errno);
            if (exitCode != nullptr) {
                *exitCode = 0;
            }
            return true;
        }
    }
    if (exitCode != nullptr) {
        if (WIFEXITED(status)) {
            *exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            *exitCode = 128u + static_cast<uint32_t>(WTERMSIG(status));
        } else {
            *exitCode = 0;
        }
    }
    return true;
}
