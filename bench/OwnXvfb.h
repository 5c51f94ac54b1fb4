// An Xvfb of the benchmark's own, for benchmarks that run a program under X11 on a machine
// without a display.
#pragma once

#include "BenchSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

/// Xvfb on the first free display number from :91, ended with the object.
class OwnXvfb
{
public:
    // Tries display numbers 91 to 119, skipping any whose socket or lock file exists. After the
    // first spawn it returns at once, true only if the socket appeared, and does not try another
    // number.
    bool Start()
    {
        for (int number = 91; number < 120; ++number) {
            if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
                access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
                continue;
            display = ":" + std::to_string(number);
            std::vector<std::string> args = {"Xvfb",         display,     "-screen", "0",
                                             "1280x1024x24", "-nolisten", "tcp"};
            std::vector<char*> argv = Argv(args);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // Xvfb's error output is discarded.
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            const int spawned =
                posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0)
                return false;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // Polls up to 100 times at 50 ms (about 5 seconds) for the server's socket to appear.
            for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return access(socket.c_str(), F_OK) == 0;
        }
        return false;
    }
    ~OwnXvfb()
    {
        // m_pid is nonzero only after a successful spawn. An Xvfb whose socket never appeared is
        // still ended and reaped here.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Holds ":N" for the number tried, for example ":91", even when Start then fails.
    std::string display;

private:
    pid_t m_pid = 0;
};

} // namespace bench
