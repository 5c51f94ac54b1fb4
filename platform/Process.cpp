#include "platform/Process.h"

#include "platform/LastError.h"

#include <cerrno>
#include <climits>
#include <csignal>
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
                           uint32_t* exitCode)
{
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty() || arguments.front().empty()) {
        SetLastPlatformError(ERROR_FILE_NOT_FOUND);
        return false;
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
    // Only standard input, output and error reach the child.
    int rc = posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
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
