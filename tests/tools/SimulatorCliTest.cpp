// The mss-simulator program: its options, and a run that serves a request until SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

const std::string kProgram = std::string(QUENDEL_BIN_DIR) + "/mss-simulator";

/// A started program with its standard output on a pipe.
struct Child
{
    pid_t pid = -1;
    int out = -1;

    explicit Child(std::vector<std::string> args)
    {
        args.insert(args.begin(), kProgram);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        if (posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = pipeFds[0];
    }

    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }

    /// Reads standard output until `marker` and the end of its line arrived, or the stream
    /// ends (20 s at most).
    std::string ReadUntil(const std::string& marker)
    {
        std::string text;
        char buffer[512];
        for (;;) {
            size_t at = text.find(marker);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return text;
            pollfd fd{out, POLLIN, 0};
            if (::poll(&fd, 1, 20000) <= 0)
                return text;
            ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0)
                return text;
            text.append(buffer, static_cast<size_t>(n));
        }
    }

    int Wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

size_t Append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

TEST(SimulatorCli, HelpDescribesTheOptions)
{
    Child child({"--help"});
    std::string text = child.ReadUntil("--help");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_THAT(text, ::testing::StartsWith("Usage: mss-simulator"));
    for (const char* option : {"--port", "--ca-out", "--http", "--service-request", "--activated",
                               "--require-login", "--require-client-cert", "--polls"})
        EXPECT_THAT(text, ::testing::HasSubstr(option));
}

TEST(SimulatorCli, WrongOptionsEndWithExitCode2)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},      {"--port", "x"},     {"--port", "70000"},
        {"--port"},       {"--cert", "a.pem"}, {"--require-login", "nopassword"},
        {"--polls", "0"},
    };
    for (const auto& args : cases) {
        Child child(args);
        EXPECT_EQ(child.Wait(), 2) << args[0];
    }
}

TEST(SimulatorCli, ServesUntilTerminated)
{
    const testsupport::TempDir dir("mss-cli-test");
    ASSERT_TRUE(dir.Valid());
    const std::string ca = dir.File("ca.pem");
    Child child({"--port", "0", "--ca-out", ca, "--service-request",
                 "4711=STATE_SREQUIREMENT_WAIT_FOR_CERT"});
    std::string text = child.ReadUntil("Service request: 4711");
    ASSERT_THAT(text, ::testing::HasSubstr("MSS simulator listening at https://127.0.0.1:"));
    EXPECT_THAT(text, ::testing::HasSubstr("CA certificate: " + ca));
    const size_t at = text.find("https://");
    const std::string url = text.substr(at, text.find('\n', at) - at);

    const std::string body =
        "<TIVRA><Request product_name=\"Kavisto\" product_version=\"1.00\"><Header><Type "
        "version=\"1\">MssRaCom</Type><SubType>GetReq</SubType></Header><Body><ReqId>4711"
        "</ReqId></Body></Request></TIVRA>";
    std::string answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_THAT(answer, ::testing::HasSubstr("<State>STATE_SREQUIREMENT_WAIT_FOR_CERT</State>"));
    EXPECT_THAT(child.ReadUntil("GetReq -> 200"), ::testing::HasSubstr("POST /mss GetReq -> 200"));

    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(ca)) << "a CA file asked for is kept";
}

} // namespace
