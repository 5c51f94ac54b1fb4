// Command-line splitting and process start without a shell.
#include "platform/Process.h"
#include "platform/LastError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct SplitCase
{
    const char* name;
    const char* commandLine;
    std::vector<std::string> expected;
};

// Prints only the case name when a parameter is shown.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitCommandLineCases : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCommandLineCases, SplitsOnBlanksOutsideQuotes)
{
    // As the table shows, blanks and tabs separate, double quotes group text and are dropped, so
    // a"b c"d is the one argument ab cd; an empty pair gives an empty argument, an unclosed quote
    // runs to the end, a backslash is ordinary, and an empty line gives no arguments.
    EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineCases,
    ::testing::Values(SplitCase{"Plain", "prog a b", {"prog", "a", "b"}},
                      SplitCase{"RunsOfBlanksAndTabs", "  prog \t a   b  ", {"prog", "a", "b"}},
                      SplitCase{
                          "QuotedBlanksKept", "\"/opt/my dir/prog\" x", {"/opt/my dir/prog", "x"}},
                      SplitCase{"QuoteInsideToken",
                                "prog reqfile=\"/tmp/a b/ra1.tmp\" passwd=\"Xy9\"",
                                {"prog", "reqfile=/tmp/a b/ra1.tmp", "passwd=Xy9"}},
                      SplitCase{"QuotesJoinPieces", "a\"b c\"d", {"ab cd"}},
                      SplitCase{"EmptyQuotedArgument", "prog \"\" x", {"prog", "", "x"}},
                      SplitCase{"UnclosedQuoteRunsToEnd", "prog \"a b", {"prog", "a b"}},
                      SplitCase{"BackslashIsOrdinary", "prog a\\ b", {"prog", "a\\", "b"}},
                      SplitCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A private directory whose name contains blanks, with a copy of the probe program in it.
class ProbeRun : public ::testing::Test
{
protected:
    // The probe is copied under a name with a blank into a directory whose name has one too, so
    // every run checks quoting of the program path.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        m_dir = m_temp.Path();
        m_probe = m_dir / "probe program";
        fs::copy_file(PLATFORM_PROBE_PATH, m_probe);
        m_report = m_dir / "report file.txt";
    }

    // Returns the report lines that begin with prefix, prefix removed, in file order; a missing
    // report gives no lines.
    std::vector<std::string> Report(const char* prefix) const
    {
        std::ifstream in(m_report);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line.substr(std::string(prefix).size()));
            }
        }
        return lines;
    }
    // Wraps a path in double quotes without escaping, so it only holds for paths without a quote
    // character.
    std::string Quoted(const fs::path& path) const { return "\"" + path.string() + "\""; }

    testsupport::TempDir m_temp{"process test"};
    fs::path m_dir;
    fs::path m_probe;
    fs::path m_report;
};

TEST_F(ProbeRun, QuotedPathsWithBlanksArriveIntact)
{
    const std::string tempFile = (m_dir / "ra 1.tmp").string();
    const std::string commandLine = Quoted(m_probe) + " " + Quoted(m_report) + " reqfile=\"" +
                                    tempFile + "\" passwd=\"a1B2c3D4\"";
    // 77 is a start value the call must overwrite with the probe's exit code.
    uint32_t exitCode = 77;
    ASSERT_TRUE(RunCommandLineAndWait(commandLine, "", &exitCode));
    EXPECT_EQ(exitCode, 0u);
    // The probe echoes its whole argv, so the program path arrives unquoted as the first argument
    // and the quotes around the temp file path are gone.
    const std::vector<std::string> expected = {m_probe.string(), m_report.string(),
                                               "reqfile=" + tempFile, "passwd=a1B2c3D4"};
    EXPECT_EQ(Report("arg:"), expected);
}

TEST_F(ProbeRun, ExitCodeIsReported)
{
    uint32_t exitCode = 0;
    ASSERT_TRUE(
        RunCommandLineAndWait(Quoted(m_probe) + " " + Quoted(m_report) + " exit=3", "", &exitCode));
    EXPECT_EQ(exitCode, 3u);
    // Without an out parameter the run still succeeds.
    EXPECT_TRUE(
        RunCommandLineAndWait(Quoted(m_probe) + " " + Quoted(m_report) + " exit=4", "", nullptr));
}

TEST_F(ProbeRun, WorkingDirectoryIsApplied)
{
    ASSERT_TRUE(
        RunCommandLineAndWait(Quoted(m_probe) + " " + Quoted(m_report), m_dir.string(), nullptr));
    // The probe reports getcwd, which resolves links, so the expected value is the canonical form
    // of m_dir.
    EXPECT_EQ(Report("cwd:"), std::vector<std::string>{fs::canonical(m_dir).string()});
}

TEST_F(ProbeRun, OnlyStandardDescriptorsAreInherited)
{
    // A descriptor the caller opened without close-on-exec must not reach the child.
    const int leaky = ::open("/dev/null", O_RDONLY);
    // Descriptors 0, 1 and 2 are taken, so the new one is at least 3; it is closed right after the
    // run, whatever the result.
    ASSERT_GE(leaky, 3);
    const bool started =
        RunCommandLineAndWait(Quoted(m_probe) + " " + Quoted(m_report), "", nullptr);
    ::close(leaky);
    ASSERT_TRUE(started);
    // The probe leaves out its own directory descriptor, so exactly 0, 1 and 2 mean nothing else
    // was inherited.
    EXPECT_EQ(Report("fd:"), (std::vector<std::string>{"0", "1", "2"}));
}

// Text for the child's standard input arrives there and nowhere else; a child that never reads
// it does not trouble the caller.
TEST_F(ProbeRun, StandardInputCarriesTheGivenText)
{
    const std::string base = Quoted(m_probe) + " " + Quoted(m_report);
    // The stdin argument makes the probe read its input line by line; three arguments show the
    // text did not arrive as an argument, and no extra descriptor appears.
    ASSERT_TRUE(RunCommandLineAndWait(base + " stdin", "", nullptr, "aB3dE6gH\n"));
    EXPECT_EQ(Report("stdin:"), std::vector<std::string>{"aB3dE6gH"});
    EXPECT_EQ(Report("fd:"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Report("arg:").size(), 3u);

    uint32_t exitCode = 0;
    // Here the child exits without reading its input; the call still succeeds and reports exit
    // code 5.
    ASSERT_TRUE(RunCommandLineAndWait(base + " exit=5", "", &exitCode, "unread\n"));
    EXPECT_EQ(exitCode, 5u);

    // One byte more than MaxStandardInput is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(RunCommandLineAndWait(base + " stdin", "", nullptr,
                                       std::string(MaxStandardInput + 1, 'x')));
    EXPECT_EQ(LastPlatformError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProbeRun, MissingProgramIsNotStarted)
{
    // The error is cleared first so ERROR_FILE_NOT_FOUND must come from this call.
    SetLastPlatformError(0);
    EXPECT_FALSE(RunCommandLineAndWait(Quoted(m_dir / "no such program") + " x", "", nullptr));
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
    // A directory and a file name run together, as a directory text without trailing slash gives.
    EXPECT_FALSE(RunCommandLineAndWait(m_dir.string() + "ostrel", "", nullptr));
    // An empty line and an unknown program name fail too; their error codes are not checked.
    EXPECT_FALSE(RunCommandLineAndWait("", "", nullptr));
    EXPECT_FALSE(RunCommandLineAndWait("no-such-program-in-path-4711", "", nullptr));
}

TEST_F(ProbeRun, ProgramIsFoundInPath)
{
    uint32_t exitCode = 9;
    // Without a slash the program is looked up in PATH; true and false give 0 and 1, and exitCode
    // starts at 9 so both values must really be written.
    ASSERT_TRUE(RunCommandLineAndWait("true", "", &exitCode));
    EXPECT_EQ(exitCode, 0u);
    ASSERT_TRUE(RunCommandLineAndWait("false", "", &exitCode));
    EXPECT_EQ(exitCode, 1u);
}

} // namespace
