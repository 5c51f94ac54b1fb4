// quendel-check as a program: its command line, the configuration read by the plug-in's rule
// (host file, then corvane_base.cfg), the language, the JSON report and the exit codes.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/CheckCommandLine.h"
#include "check/CheckReport.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel::check;
using ::testing::HasSubstr;

namespace {

// One run of the check program: its exit code and the text it wrote to each stream, kept apart so
// a test can require, for example, that a usage error writes nothing to standard output.
struct ProgramRun
{
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the check program in this process with string streams in place of standard output and
// error. The arguments start with the first option or file; no program name comes first.
ProgramRun RunProgram(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCheckProgram(arguments, out, err);
    return {code, out.str(), err.str()};
}

class CheckProgram : public ::testing::Test
{
protected:
    // mkdtemp fills the XXXXXX of the pattern buffer in place, and the result is copied into m_dir
    // while the buffer still exists. The simulator must be running before each test, because the
    // configuration files name its URL and CA file.
    void SetUp() override
    {
        char pattern[] = "/tmp/check-program-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ASSERT_NE(m_sim.Start(), 0) << m_sim.LastError();
    }
    // Removes the temporary folder with every file that Write put there, so no configuration is
    // left over for the next test.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Creates or overwrites a file in the test's own folder and returns its full path, which a
    // test passes on the command line.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::string m_dir;
    msssim::MssSimulator m_sim;
};

} // namespace

// Each line must be refused: no configuration file, an option without its value, an unknown
// option, or two files. The lines with "--lang de" and "--cert c.pem" carry a file and a value and
// still count as usage errors. Each refused line exits with CHECK_EXIT_USAGE, writes a message
// starting with the program's name to standard error, and writes nothing to standard output.
TEST(CheckCommandLine, UsageErrorsExitWith64)
{
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"--lang", "de", "a.cfg"},
        {"--lang"},
        {"--cert", "c.pem", "a.cfg"},
        {"--bogus", "a.cfg"},
        {"a.cfg", "b.cfg"},
    };
    for (const auto& line : lines) {
        const ProgramRun run = RunProgram(line);
        EXPECT_EQ(run.exitCode, CHECK_EXIT_USAGE) << ::testing::PrintToString(line);
        EXPECT_THAT(run.err, HasSubstr("quendel-check: "));
        EXPECT_TRUE(run.out.empty());
    }
    // --help is not an error, and --version prints the program's name and a version starting with
    // 1.
    EXPECT_EQ(RunProgram({"--help"}).exitCode, CHECK_EXIT_OK);
    EXPECT_THAT(RunProgram({"--version"}).out, HasSubstr("quendel-check 1."));
}

TEST_F(CheckProgram, ReadsBothFilesAsThePluginDoes)
{
    // The host file names a wrong URL and English; corvane_base.cfg, read second, wins with the
    // simulator's URL and Czech. An empty CAFILE there does not clear the host file's.
    const std::string host = Write("rahost.cfg", "[GENERAL]\nDEF_LANGDLL_CODE=EN\n"
                                                 "[OPTIONS]\nOPT_USEIEPARAMS=0\n"
                                                 "[HTTP]\nTIMEOUT=20\nCAFILE=" +
                                                     m_sim.CaCertificateFile() +
                                                     "\n[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL="
                                                     "https://127.0.0.1:1/wrong\n");
    // corvane_base.cfg is written into the host file's folder and no path to it is given, so the
    // program finds it next to the host file.
    Write("corvane_base.cfg", "[GENERAL]\nDEF_LANGDLL_CODE=cz\n[OPTIONS]\nOPT_USEIEPARAMS=0\n"
                              "[HTTP]\nCAFILE=\n[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL=" +
                                  m_sim.Url() + "\n");
    // The Czech summary shows the language came from the second file. The simulator's URL in the
    // output shows the second file's URL replaced the one on port 1.
    const ProgramRun run = RunProgram({host});
    EXPECT_EQ(run.exitCode, CHECK_EXIT_OK) << run.out;
    EXPECT_THAT(run.out, HasSubstr("Výsledek: všechny kroky v pořádku."));
    EXPECT_THAT(run.out, HasSubstr(m_sim.Url()));

    // An explicit --lang overrides the language named in both files.
    const ProgramRun english = RunProgram({"--lang", "en", host});
    EXPECT_THAT(english.out, HasSubstr("Result: every step passed."));
}

TEST_F(CheckProgram, JsonReportForTools)
{
    // No corvane_base.cfg exists in this test's fresh folder, so only the host file is read.
    const std::string host = Write(
        "rahost.cfg", "[OPTIONS]\nOPT_USEIEPARAMS=0\n[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL=" +
                          m_sim.Url() + "\n");
    // No CAFILE: the simulator's authority is unknown to the system's store.
    const ProgramRun run = RunProgram({"--json", "--lang", "en", host});
    // A failed step makes the program exit with CHECK_EXIT_FAILED, and the JSON report is still
    // written in full to standard output.
    EXPECT_EQ(run.exitCode, CHECK_EXIT_FAILED);
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    const QJsonObject root = document.object();
    EXPECT_EQ(root["result"].toString(), "failed");
    EXPECT_EQ(root["language"].toString(), "en");
    const QJsonArray steps = root["steps"].toArray();
    // The report always lists nine steps in a fixed order, so the TLS step can be addressed by its
    // index. The last step is reported as skipped, not as failed.
    ASSERT_EQ(steps.size(), 9);
    const QJsonObject tls = steps[4].toObject();
    EXPECT_EQ(tls["id"].toString(), "tls");
    EXPECT_EQ(tls["status"].toString(), "failed");
    // The failed step names the setting to change as "section/key", here the CA file that was left
    // out.
    EXPECT_TRUE(tls["settings"].toArray().contains("HTTP/CAFILE")) << run.out;
    EXPECT_EQ(steps[8].toObject()["status"].toString(), "skipped");
}
