// The command line that starts the form program: the exact text, the part that may be logged
// (never the password), and how the process layer splits it into the program and its arguments.
#include "plugin/workflow/FormProgram.h"
#include "platform/Encoding.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

// One row of the table: the inputs handed to quendel::FormProgramCommandLine, the exact text
// expected back, and the tokens SplitCommandLine must cut that text into; name becomes the gtest
// case name once the generator below has replaced its other characters.
struct TCommandLineCase
{
    const char* name;
    std::string directory;
    std::string program;
    std::u16string dataFile;
    std::string password;
    // The expected full text; the test derives the expected logged part from it by cutting at "
    // passwd=", so a row needs no separate field for that part.
    std::u16string commandLine;
    // In the tokens the quotes are gone while a blank inside quotes stays, e.g. reqfile=/tmp/my
    // temp/raXy.tmp is one token.
    std::vector<std::string> tokens;
};

// gtest calls this overload to print a parameter in a failure message; without it gtest would fall
// back to dumping the struct's bytes.
void PrintTo(const TCommandLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class FormProgramCommandLine : public testing::TestWithParam<TCommandLineCase>
{
};

TEST_P(FormProgramCommandLine, TextLoggedPartAndTokens)
{
    const TCommandLineCase& c = GetParam();
    // Receives the number of characters at the front of the returned line that may go to the log.
    std::size_t logged = 0;
    const std::u16string line =
        quendel::FormProgramCommandLine(c.directory, c.program, c.dataFile, c.password, &logged);
    // Both sides go through WideToMb so a mismatch is printed as readable text rather than as
    // UTF-16 code units.
    EXPECT_EQ(WideToMb(line), WideToMb(c.commandLine));

    // The logged part ends with the quotation mark after the data file.
    const std::u16string loggedPart = line.substr(0, logged);
    // For the plain row the expected logged part is /opt/form/ostrel reqfile="/tmp/raAb12Cd.tmp",
    // everything before the blank that starts passwd=.
    EXPECT_EQ(WideToMb(loggedPart),
              WideToMb(c.commandLine.substr(0, c.commandLine.find(u" passwd="))));
    // Skipped for an empty password because std::string::find of an empty string returns 0, not
    // npos, so the check would fail on the row without one.
    if (!c.password.empty()) {
        EXPECT_EQ(WideToMb(loggedPart).find(c.password), std::string::npos);
    }

    // The text must survive the process layer's split, quoted paths with blanks and non-ASCII
    // characters included.
    EXPECT_EQ(SplitCommandLine(WideToMb(line)), c.tokens);
}

// The rows show the rules: the program path is quoted only when it holds a blank; reqfile and
// passwd are quoted in every row, even when empty; a directory without its trailing slash gets one
// when it names an existing folder (/usr/bin), and is otherwise joined to the program name as it
// stands (/opt/form and ostrel give /opt/formostrel).
INSTANTIATE_TEST_SUITE_P(
    Cases, FormProgramCommandLine,
    testing::Values(
        TCommandLineCase{"plain",
                         "/opt/form/",
                         "ostrel",
                         u"/tmp/raAb12Cd.tmp",
                         "Ab3dE6gH",
                         u"/opt/form/ostrel reqfile=\"/tmp/raAb12Cd.tmp\" passwd=\"Ab3dE6gH\"",
                         {"/opt/form/ostrel", "reqfile=/tmp/raAb12Cd.tmp", "passwd=Ab3dE6gH"}},
        TCommandLineCase{"data file path with blanks",
                         "/opt/form/",
                         "ostrel",
                         u"/tmp/my temp/raXy.tmp",
                         "p4ssW0rd",
                         u"/opt/form/ostrel reqfile=\"/tmp/my temp/raXy.tmp\" passwd=\"p4ssW0rd\"",
                         {"/opt/form/ostrel", "reqfile=/tmp/my temp/raXy.tmp", "passwd=p4ssW0rd"}},
        TCommandLineCase{"program directory with a blank",
                         "/opt/my forms/",
                         "ostrel",
                         u"/tmp/ra1.tmp",
                         "x",
                         u"\"/opt/my forms/ostrel\" reqfile=\"/tmp/ra1.tmp\" passwd=\"x\"",
                         {"/opt/my forms/ostrel", "reqfile=/tmp/ra1.tmp", "passwd=x"}},
        // A folder named without its slash is a folder; a text that names no folder stays a
        // prefix of the program's path.
        TCommandLineCase{"existing folder without its slash",
                         "/usr/bin",
                         "ostrel",
                         u"/tmp/ra1.tmp",
                         "x",
                         u"/usr/bin/ostrel reqfile=\"/tmp/ra1.tmp\" passwd=\"x\"",
                         {"/usr/bin/ostrel", "reqfile=/tmp/ra1.tmp", "passwd=x"}},
        TCommandLineCase{"prefix that is no folder",
                         "/opt/form",
                         "ostrel",
                         u"/tmp/ra1.tmp",
                         "x",
                         u"/opt/formostrel reqfile=\"/tmp/ra1.tmp\" passwd=\"x\"",
                         {"/opt/formostrel", "reqfile=/tmp/ra1.tmp", "passwd=x"}},
        TCommandLineCase{"no data file and no password",
                         "/opt/form/",
                         "ostrel",
                         u"",
                         "",
                         u"/opt/form/ostrel reqfile=\"\" passwd=\"\"",
                         {"/opt/form/ostrel", "reqfile=", "passwd="}},
        TCommandLineCase{"non-ASCII path",
                         "/opt/formulář/",
                         "ostrel",
                         u"/tmp/žádost/ra1.tmp",
                         "x",
                         u"/opt/formulář/ostrel reqfile=\"/tmp/žádost/ra1.tmp\" passwd=\"x\"",
                         {"/opt/formulář/ostrel", "reqfile=/tmp/žádost/ra1.tmp", "passwd=x"}}),
    [](const testing::TestParamInfo<TCommandLineCase>& info) {
        // gtest parameter names allow only letters, digits and underscores, so every other
        // character becomes '_': "non-ASCII path" gives non_ASCII_path.
        std::string name = info.param.name;
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127, which a plain
        // char may hold as negative values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
