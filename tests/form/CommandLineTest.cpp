// The command-line scanner, the command-line map, the language selection and the rule that
// chooses the work directory.
#include "FormTestSupport.h"

#include "form/data/CommandLine.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

using namespace ostrel;

namespace {

// An input text for ScanCommandLine and the tokens it has to yield, in order.
struct ScanRow
{
    const char16_t* text;
    std::vector<const char16_t*> tokens;
};

class ScanCommandLineTest : public ::testing::TestWithParam<ScanRow>
{
};

// Tokens are compared as a whole list, so order, count and every character, quotes included, must
// match.
TEST_P(ScanCommandLineTest, SplitsIntoTokens)
{
    const ScanRow& row = GetParam();
    QStringList expected;
    for (const char16_t* token : row.tokens) {
        expected.append(Q(token));
    }
    EXPECT_EQ(ScanCommandLine(Q(row.text)), expected);
}

// The rows show the scanner's rules. Blanks separate tokens, and a tab stays inside one. Quotes
// group blanks and are removed wherever they stand, an unclosed quote runs to the end, and an
// empty quoted token disappears.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScanCommandLineTest,
    ::testing::Values(
        // The plug-in's own command line: a quoted temporary-file path and a quoted password.
        ScanRow{u"reqfile=\"/tmp/ostrel data/qnd4F2.tmp\" passwd=\"Xy7Kq2Lm\"",
                {u"reqfile=/tmp/ostrel data/qnd4F2.tmp", u"passwd=Xy7Kq2Lm"}},
        ScanRow{u"a=1  b=2", {u"a=1", u"b=2"}}, ScanRow{u"  lead trail  ", {u"lead", u"trail"}},
        ScanRow{u"a=b=c", {u"a=b=c"}},
        ScanRow{u"\"name=Jan Petr\" city=Brno", {u"name=Jan Petr", u"city=Brno"}},
        ScanRow{u"na\"me=Ja\"n", {u"name=Jan"}}, ScanRow{u"tab=a\tb", {u"tab=a\tb"}},
        ScanRow{u"\"\" x", {u"x"}}, ScanRow{u"open=\"a b", {u"open=a b"}}, ScanRow{u"", {}},
        ScanRow{u"   ", {}}));

// "a=b=c" first stores "b=c" under a, and the later "a=2" replaces it, so the last entry wins.
// Names are case-sensitive, so Reqfile and reqfile are two keys, and a missing or empty value
// gives an empty QString.
TEST(ParseCommandLine, SplitsTokensAtTheFirstEqualsSign)
{
    TAppSettings settings;
    ParseCommandLine(settings, Q(u"a=b=c flag empty= surname=Novák Reqfile=x reqfile=y a=2"));
    const std::map<QString, QString> expected = {
        {Q(u"a"), Q(u"2")},           {Q(u"flag"), QString()},  {Q(u"empty"), QString()},
        {Q(u"surname"), Q(u"Novák")}, {Q(u"Reqfile"), Q(u"x")}, {Q(u"reqfile"), Q(u"y")}};
    EXPECT_EQ(settings.m_commandLine, expected);
}

// The quotes keep the two blanks inside the value, while the four quotes of q="""" are all
// consumed and leave an empty value.
TEST(ParseCommandLine, KeepsAQuotedBlankButNeverAQuote)
{
    TAppSettings settings;
    ParseCommandLine(settings, Q(u"name=\"Jan  Petr\" q=\"\"\"\""));
    EXPECT_EQ(settings.m_commandLine[Q(u"name")], Q(u"Jan  Petr"));
    EXPECT_EQ(settings.m_commandLine[Q(u"q")], QString());
}

struct ArgsRow
{
    // The arguments as the program receives them, one entry each.
    std::vector<const char16_t*> arguments;
    const char16_t* text;
    // Shows whether the rebuilt text survives a round trip through the scanner.
    std::vector<const char16_t*> tokens; // what the scanner makes of the text
};

class CommandLineFromArgumentsTest : public ::testing::TestWithParam<ArgsRow>
{
};

// The rebuilt text must match exactly, and scanning it again must give back the intended tokens,
// so a change on one side has to stay in step with the other.
TEST_P(CommandLineFromArgumentsTest, RebuildsATextTheScannerSplitsBack)
{
    const ArgsRow& row = GetParam();
    QStringList arguments;
    for (const char16_t* argument : row.arguments) {
        arguments.append(Q(argument));
    }
    const QString text = CommandLineTextFromArguments(arguments);
    EXPECT_EQ(text, Q(row.text));
    QStringList expected;
    for (const char16_t* token : row.tokens) {
        expected.append(Q(token));
    }
    EXPECT_EQ(ScanCommandLine(text), expected);
}

// An argument containing a blank is wrapped in quotes, an empty argument is left out with no extra
// blank, a tab does not cause quoting, and no arguments give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineFromArgumentsTest,
    ::testing::Values(
        ArgsRow{{u"reqfile=/tmp/ostrel data/D.tmp", u"passwd=Xy7Kq2Lm"},
                u"\"reqfile=/tmp/ostrel data/D.tmp\" passwd=Xy7Kq2Lm",
                {u"reqfile=/tmp/ostrel data/D.tmp", u"passwd=Xy7Kq2Lm"}},
        // Quotes that reached the program inside an argument are dropped, as the scanner would.
        ArgsRow{{u"reqfile=\"/tmp/a b/D.tmp\""},
                u"\"reqfile=/tmp/a b/D.tmp\"",
                {u"reqfile=/tmp/a b/D.tmp"}},
        ArgsRow{{u"", u"guilang=en", u"a=b=c"}, u"guilang=en a=b=c", {u"guilang=en", u"a=b=c"}},
        ArgsRow{{u"tab=a\tb"}, u"tab=a\tb", {u"tab=a\tb"}}, ArgsRow{{}, u"", {}}));

struct LanguageRow
{
    const char16_t* commandLine;
    // The GUI language set before the command line is applied; it shows whether a code that is not
    // recognised leaves the choice alone.
    int before;
    int expected;
};

class SelectGuiLanguageTest : public ::testing::TestWithParam<LanguageRow>
{
};

// Runs the same order as the program: parse the text into the map, copy known names into the
// settings, then choose the language from the stored code.
TEST_P(SelectGuiLanguageTest, ChoosesTheLanguage)
{
    const LanguageRow& row = GetParam();
    TLanguageScope language(row.before);
    TAppSettings settings;
    ParseCommandLine(settings, Q(row.commandLine));
    ApplyCommandLine(settings);
    SelectGuiLanguage(settings);
    EXPECT_EQ(GuiLanguage(), row.expected);
}

// Codes match regardless of case (SK, sk, En), and cz selects Czech. The name guilang itself is
// case-sensitive, so Guilang=en is never read.
INSTANTIATE_TEST_SUITE_P(Rows, SelectGuiLanguageTest,
                         ::testing::Values(LanguageRow{u"guilang=SK", kGuiCzech, kGuiSlovak},
                                           LanguageRow{u"guilang=sk", kGuiCzech, kGuiSlovak},
                                           LanguageRow{u"guilang=En", kGuiCzech, kGuiEnglish},
                                           LanguageRow{u"guilang=cz", kGuiSlovak, kGuiCzech},
                                           LanguageRow{u"guilang=cs", kGuiCzech, kGuiCzech},
                                           LanguageRow{u"guilang=xx", kGuiCzech, kGuiCzech},
                                           LanguageRow{u"guilang=", kGuiCzech, kGuiCzech},
                                           LanguageRow{u"", kGuiCzech, kGuiCzech},
                                           // An unknown code leaves whatever was chosen.
                                           LanguageRow{u"guilang=cs", kGuiEnglish, kGuiEnglish},
                                           LanguageRow{u"Guilang=en", kGuiCzech, kGuiCzech}));

// Quotes are removed from the reqfile path, passwd stays in the map, and with no guilang the code
// stays cs, so Czech remains selected.
TEST(ApplyCommandLine, ThePlugInsCommandLineSetsTheOutputPathAndKeepsCzech)
{
    TLanguageScope language(kGuiCzech);
    TAppSettings settings;
    ParseCommandLine(settings, Q(u"reqfile=\"/tmp/ostrel data/qnd4F2.tmp\" passwd=\"Xy7Kq2Lm\""));
    ApplyCommandLine(settings);
    SelectGuiLanguage(settings);
    EXPECT_EQ(settings.m_outputPath, Q(u"/tmp/ostrel data/qnd4F2.tmp"));
    EXPECT_EQ(settings.m_commandLine[Q(u"passwd")], Q(u"Xy7Kq2Lm"));
    EXPECT_EQ(settings.m_guiLanguageCode, Q(u"cs"));
    EXPECT_EQ(GuiLanguage(), kGuiCzech);
}

// passwd=- takes the password from one line of standard input; a password typed on the command
// line still works and leaves the input alone.
TEST(ReadPasswordFromInput, TheValueDashReadsOneLine)
{
    // One command line with the text that standard input holds, the password expected afterwards,
    // and the input expected to remain unread.
    struct Row
    {
        const char16_t* commandLine;
        const char* input;
        const char16_t* password; // nullptr: no passwd entry
        const char* left;         // what stays unread
    };
    // Only the exact value "-" reads input, and it reads only one line, whose CRLF ending is
    // removed. Input without a line end is taken whole, and empty input gives an empty password
    // that is still stored.
    const Row rows[] = {
        {u"reqfile=\"/tmp/d.tmp\" passwd=\"-\"", "aB3dE6gH\n", u"aB3dE6gH", ""},
        {u"passwd=-", "aB3dE6gH\r\nnext\n", u"aB3dE6gH", "next\n"},
        {u"passwd=-", "no line end", u"no line end", ""},
        {u"passwd=-", "", u"", ""},
        {u"passwd=\"Xy7Kq2Lm\"", "unread\n", u"Xy7Kq2Lm", "unread\n"},
        {u"passwd=--", "unread\n", u"--", "unread\n"},
        {u"reqfile=/tmp/d.tmp", "unread\n", nullptr, "unread\n"},
    };
    for (const Row& row : rows) {
        // Names the command line in any failure message, since all rows run inside one test.
        SCOPED_TRACE(QString::fromUtf16(row.commandLine).toStdString());
        TAppSettings settings;
        ParseCommandLine(settings, Q(row.commandLine));
        // Stands in for standard input so the test can see afterwards how much was consumed.
        std::istringstream input(row.input);
        ReadPasswordFromInput(settings, input);
        const auto it = settings.m_commandLine.find(Q(u"passwd"));
        if (row.password == nullptr) {
            EXPECT_EQ(it, settings.m_commandLine.end());
        } else {
            ASSERT_NE(it, settings.m_commandLine.end());
            EXPECT_EQ(it->second, Q(row.password));
        }
        // Drains what the call left in the stream, so the check covers both over-reading and
        // reading when it should not.
        const std::string left((std::istreambuf_iterator<char>(input)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(left, row.left);
    }
}

// An empty value still counts as present, so guilang= and reqfile= overwrite the defaults with
// empty strings instead of keeping them.
TEST(ApplyCommandLine, EmptyValuesReplaceTheDefaults)
{
    TAppSettings settings;
    settings.m_guiLanguageCode = Q(u"en");
    settings.m_outputPath = Q(u"/tmp/old.xml");
    ParseCommandLine(settings, Q(u"guilang= reqfile="));
    ApplyCommandLine(settings);
    EXPECT_TRUE(settings.m_guiLanguageCode.isEmpty());
    EXPECT_TRUE(settings.m_outputPath.isEmpty());
}

// Names are matched case-sensitively, so REQFILE changes nothing; this test also shows that cs is
// the default language code.
TEST(ApplyCommandLine, AbsentNamesChangeNothing)
{
    TAppSettings settings;
    settings.m_outputPath = Q(u"/tmp/kept.xml");
    ParseCommandLine(settings, Q(u"REQFILE=/tmp/other.xml"));
    ApplyCommandLine(settings);
    EXPECT_EQ(settings.m_outputPath, Q(u"/tmp/kept.xml"));
    EXPECT_EQ(settings.m_guiLanguageCode, Q(u"cs"));
}

// These two functions act on the settings held for the process, not on a local TAppSettings. A
// missing name returns 0 and leaves the output untouched; a present one returns 1 even when its
// value is empty. Lookups are case-sensitive.
TEST(CommandLineValue, GetAndSetWorkOnTheProcessSettings)
{
    TSettingsScope scope;
    QString out = Q(u"untouched");
    EXPECT_EQ(GetCommandLineValue(Q(u"surname"), out), 0);
    EXPECT_EQ(out, Q(u"untouched"));
    SetCommandLineValue(Q(u"surname"), Q(u"Novák"));
    SetCommandLineValue(Q(u"empty"), QString());
    EXPECT_EQ(GetCommandLineValue(Q(u"surname"), out), 1);
    EXPECT_EQ(out, Q(u"Novák"));
    EXPECT_EQ(GetCommandLineValue(Q(u"empty"), out), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(GetCommandLineValue(Q(u"Surname"), out), 0);
}

// The work directory: the current directory when it holds the definition file, else the
// program's directory when that does, else the current directory.
struct WorkDirRow
{
    const char* name;
    bool fileInCurrent;
    bool fileInProgram;
    bool expectProgram;
};

class WorkDirectoryTest : public ::testing::TestWithParam<WorkDirRow>
{
};

// Two temporary directories play the current and the program directory, and ostrel.xml is created
// only in the ones a row asks for.
TEST_P(WorkDirectoryTest, ChoosesTheDirectory)
{
    const WorkDirRow& row = GetParam();
    QTemporaryDir current;
    QTemporaryDir program;
    ASSERT_TRUE(current.isValid() && program.isValid());
    // Creates an empty ostrel.xml; the QFile closes it when the lambda returns, and only its
    // existence matters.
    const auto touch = [](const QString& dir) {
        QFile file(dir + Q(u"/ostrel.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    if (row.fileInCurrent) {
        touch(current.path());
    }
    if (row.fileInProgram) {
        touch(program.path());
    }
    TAppSettings settings;
    LocateWorkDirectory(settings, current.path(), program.path());
    // The chosen directory is stored with a trailing slash, and the definition file path is that
    // directory plus ostrel.xml.
    const QString expected = (row.expectProgram ? program.path() : current.path()) + u'/';
    EXPECT_EQ(settings.m_workDirectory, expected);
    EXPECT_EQ(settings.m_definitionFilePath, expected + Q(u"ostrel.xml"));
}

// The current directory wins when both directories hold the file, and it is also the fallback when
// neither does.
INSTANTIATE_TEST_SUITE_P(Rows, WorkDirectoryTest,
                         ::testing::Values(WorkDirRow{"both", true, true, false},
                                           WorkDirRow{"current_only", true, false, false},
                                           WorkDirRow{"program_only", false, true, true},
                                           WorkDirRow{"neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path that already ends in a slash gets no second one, so the definition file becomes
// /ostrel.xml and not //ostrel.xml.
TEST(WorkDirectory, ARootDirectoryGetsNoSecondSlash)
{
    TAppSettings settings;
    LocateWorkDirectory(settings, Q(u"/"), QString());
    EXPECT_EQ(settings.m_workDirectory, Q(u"/"));
    EXPECT_EQ(settings.m_definitionFilePath, Q(u"/ostrel.xml"));
}

} // namespace
