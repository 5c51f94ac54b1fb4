// The MSS simulator program (mss-simulator beside the benchmark) as a child process: started with
// the given arguments, its URL and CA file read from its first lines, stopped with the object.
#pragma once

#include "BenchSupport.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

/// The GetReq of the service request that the benchmarks give the simulator
/// ("--service-request 4711=STATE").
inline const std::string kGetReq4711 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Request product_version=\"1.00\" "
    "product_name=\"Kavisto\"><Header><Type version=\"1\">MssRaCom</Type><SubType>GetReq"
    "</SubType><AnswerFormat><Language>cs</Language></AnswerFormat></Header><Body><ReqId>"
    "4711</ReqId></Body></Request></TIVRA>";

class SimulatorProcess
{
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    /// Starts the simulator with "--quiet" and `arguments`; false when it did not come up.
    bool Start(const std::vector<std::string>& arguments)
    {
        const std::string program = SelfDirectory() + "mss-simulator";
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> args = {program, "--quiet"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = Argv(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int spawned =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            m_pid = 0;
            return false;
        }
        // "MSS simulator listening at URL", then "CA certificate: FILE".
        FILE* out = fdopen(fds[0], "r");
        char line[4096];
        while (out != nullptr && (url.empty() || caFile.empty()) &&
               std::fgets(line, sizeof line, out) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text.rfind("MSS simulator listening at ", 0) == 0)
                url = text.substr(27);
            else if (text.rfind("CA certificate: ", 0) == 0)
                caFile = text.substr(16);
        }
        // The pipe stays open while the simulator runs: it writes another line after these.
        m_output = out;
        return !url.empty() && !caFile.empty();
    }

    ~SimulatorProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output != nullptr)
            std::fclose(m_output);
    }

    std::string url;
    std::string caFile;

private:
    pid_t m_pid = 0;
    FILE* m_output = nullptr;
};

} // namespace bench
