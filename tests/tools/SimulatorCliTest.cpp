// The mss-simulator program: its options, and a run that serves a request until SIGTERM.
#include <algorithm>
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
#include "version.h"

// environ is handed to posix_spawn so the simulator inherits the test's environment.
extern char** environ;

namespace {

// This path is both the file that is spawned and argv[0], so usage and error messages name the
// program as "mss-simulator".
const std::string kProgram = std::string(QUENDEL_BIN_DIR) + "/mss-simulator";

/// A started program with its standard output and its standard error on pipes.
struct Child
{
    // A pid of -1 means there is no child to kill or reap; the destructor and Wait both rely on
    // it.
    pid_t pid = -1;
    int out = -1;
    int err = -1;

    explicit Child(std::vector<std::string> args)
    {
        // argv holds pointers into the strings of args, so args must outlive posix_spawn, which it
        // does as the constructor's parameter.
        args.insert(args.begin(), kProgram);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int outFds[2];
        int errFds[2];
        if (::pipe(outFds) != 0)
            return;
        if (::pipe(errFds) != 0) {
            ::close(outFds[0]);
            ::close(outFds[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write ends become the child's standard output and error, and the read ends are
        // closed in the child so it holds no copy of them.
        posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, outFds[0]);
        posix_spawn_file_actions_addclose(&actions, errFds[0]);
        // If the spawn fails, pid is set back to -1, but out and err still receive the read ends,
        // which reach end of stream once the write ends below are closed.
        if (posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(outFds[1]);
        ::close(errFds[1]);
        out = outFds[0];
        err = errFds[0];
    }

    // This kills and reaps a child that is still running, for example after a failed ASSERT; once
    // Wait has set pid to -1, a finished child is left alone.
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
        if (err >= 0)
            ::close(err);
    }

    /// Everything the program wrote to standard error, once it has ended.
    std::string ErrorText()
    {
        std::string text;
        char buffer[512];
        ssize_t n = 0;
        // This reads until end of stream, so it returns only after the child has closed standard
        // error, which is why the tests call Wait first.
        while ((n = ::read(err, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    /// Reads standard output until `marker` and the end of its line arrived, or the stream
    /// ends (20 s at most).
    std::string ReadUntil(const std::string& marker)
    {
        std::string text;
        char buffer[512];
        for (;;) {
            // Requiring a newline after the marker makes the whole line available, for instance
            // the full URL on the listening line.
            size_t at = text.find(marker);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return text;
            pollfd fd{out, POLLIN, 0};
            // Each poll waits up to 20000 ms before ReadUntil gives up and returns what it has.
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
        // The result is the exit code, or -1 when the child ended by a signal or did not exit
        // normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// This is a libcurl write callback; returning size * count tells libcurl that every byte was
// taken.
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
    for (const char* option :
         {"--port", "--ca-out", "--http", "--service-request", "--activated", "--require-login",
          "--require-client-cert", "--polls", "--pkcs10-flaw"})
        EXPECT_THAT(text, ::testing::HasSubstr(option));
}

TEST(SimulatorCli, VersionNamesTheRelease)
{
    Child child({"--version"});
    // Reading stops at the first complete line naming the program, so the expectation checks that
    // the output is exactly that one version line.
    EXPECT_EQ(child.ReadUntil("mss-simulator"), "mss-simulator " QUENDEL_VERSION_STRING "\n");
    EXPECT_EQ(child.Wait(), 0);
}

// A command line the program does not understand: exit code 64 and one line on standard error
// that says what is wrong.
TEST(SimulatorCli, WrongOptionsEndWithExitCode64)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--port", "x"}, "--port needs a number"},
        {{"--port=70000"}, "--port needs a number"},
        {{"--port"}, "--port needs a value"},
        {{"--cert", "a.pem"}, "--cert and --key go together"},
        {{"--require-login", "nopassword"}, "--require-login needs USER:PASSWORD"},
        {{"--polls", "0"}, "--polls needs a positive number"},
        {{"--pkcs10-flaw", "weak"}, "--pkcs10-flaw needs broken-signature"},
        {{"--pkcs10-flaw"}, "--pkcs10-flaw needs a value"},
        {{"--quiet", "stray"}, "unexpected argument stray"},
    };
    for (const auto& [args, message] : cases) {
        Child child(args);
        // Waiting first ensures standard error is complete before ErrorText reads it.
        EXPECT_EQ(child.Wait(), 64) << args[0];
        const std::string text = child.ErrorText();
        EXPECT_THAT(text, ::testing::StartsWith("mss-simulator: " + message)) << args[0];
        // Exactly one newline means the message is exactly one line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(SimulatorCli, ServesUntilTerminated)
{
    const testsupport::TempDir dir("mss-cli-test");
    ASSERT_TRUE(dir.Valid());
    const std::string ca = dir.File("ca.pem");
    // Port 0 lets the system pick a free port, and the printed URL reveals which one it chose;
    // request 4711 is given a fixed state to report.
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
    // An empty proxy keeps proxy settings from the environment from redirecting the request away
    // from 127.0.0.1.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // The server certificate is verified against the CA file that the program wrote through
    // --ca-out.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_THAT(answer, ::testing::HasSubstr("<State>STATE_SREQUIREMENT_WAIT_FOR_CERT</State>"));
    // The program logs each request it serves, so this waits for the log line of the POST above.
    EXPECT_THAT(child.ReadUntil("GetReq -> 200"), ::testing::HasSubstr("POST /mss GetReq -> 200"));

    ::kill(child.pid, SIGTERM);
    // After SIGTERM, the program is expected to exit normally with code 0.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(ca)) << "a CA file asked for is kept";
}

} // namespace
