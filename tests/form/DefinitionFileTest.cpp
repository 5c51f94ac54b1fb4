// The request definition file: language, CommandLine entries and their order, the real command
// line overriding them, DataField states, and files that are missing or broken.
#include "FormTestSupport.h"

#include "TestPaths.h"
#include "form/data/CommandLine.h"
#include "form/data/DefinitionFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

QString DataFile(const char* name)
{
    return QString::fromUtf8(QUENDEL_TEST_DATA_DIR "/form/") + QString::fromUtf8(name);
}

// A work directory holding a copy of one of the test definition files as "ostrel.xml".
class DefinitionFileTest : public ::testing::Test
{
protected:
    void UseFile(const char* name)
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::copy(DataFile(name), m_dir.filePath(Q(u"ostrel.xml"))));
        LocateWorkDirectory(m_settings, m_dir.path(), QString());
    }

    QTemporaryDir m_dir;
    TAppSettings m_settings;
};

TEST_F(DefinitionFileTest, ReadsLanguageCommandLineAndFieldStates)
{
    UseFile("definition_full.xml");
    ASSERT_EQ(ReadDefinitionFile(m_settings), 1);
    EXPECT_EQ(m_settings.m_guiLanguageCode, Q(u"en")); // the first language element counts
    const std::map<QString, QString> expected = {{Q(u"surname"), Q(u"Dvořák")},
                                                 {Q(u"city"), Q(u"Brno")}, // the later entry
                                                 {Q(u"reqfile"), Q(u"/tmp/from-definition.xml")},
                                                 {Q(u"aiid"), QString()}};
    EXPECT_EQ(m_settings.m_commandLine, expected);

    // fieldname, mandatory, given, disabled, given, hidden, given
    const std::vector<FieldState> states = {
        {Q(u"RA_PHONE"), 0, 1, 0, 0, 0, 0},
        {Q(u"RA_SURNAME"), 1, 1, 1, 1, 1, 1},
        {Q(u"RA_ORG_UNIT1"), 0, 0, 0, 0, 0, 1}, // "TRUE " with a blank is not TRUE
        {Q(u"RA_I"), 0, 1, 0, 1, 1, 1},         // "yes" and "1" are not TRUE; "tRuE" is
        {Q(u"NO_SUCH_ELEMENT"), 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(m_settings.m_fieldStates, states);
}

// The commented sample that the quendel package ships as documentation reads as it says.
TEST_F(DefinitionFileTest, TheShippedSampleReadsAsItsCommentsSay)
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(QUENDEL_SOURCE_DIR "/form/sample/ostrel.xml"),
                            m_dir.filePath(Q(u"ostrel.xml"))));
    LocateWorkDirectory(m_settings, m_dir.path(), QString());
    ASSERT_EQ(ReadDefinitionFile(m_settings), 1);
    EXPECT_EQ(m_settings.m_guiLanguageCode, Q(u"en"));
    const std::map<QString, QString> expected = {{Q(u"country"), Q(u"CZ")},
                                                 {Q(u"city"), Q(u"Praha")}};
    EXPECT_EQ(m_settings.m_commandLine, expected);
    const std::vector<FieldState> states = {{Q(u"RA_PHONE"), 1, 1, 0, 0, 0, 0},
                                            {Q(u"RA_ORG_UNIT1"), 0, 0, 0, 0, 1, 1}};
    EXPECT_EQ(m_settings.m_fieldStates, states);
}

TEST_F(DefinitionFileTest, TheRealCommandLineOverridesTheFile)
{
    TLanguageScope language(kGuiCzech);
    UseFile("definition_full.xml");
    ASSERT_EQ(ReadDefinitionFile(m_settings), 1);
    ParseCommandLine(m_settings, Q(u"surname=Novák guilang=sk"));
    ApplyCommandLine(m_settings);
    SelectGuiLanguage(m_settings);
    EXPECT_EQ(m_settings.m_commandLine[Q(u"surname")], Q(u"Novák"));
    EXPECT_EQ(m_settings.m_commandLine[Q(u"city")], Q(u"Brno"));
    EXPECT_EQ(m_settings.m_outputPath, Q(u"/tmp/from-definition.xml"));
    EXPECT_EQ(GuiLanguage(), kGuiSlovak);
}

TEST_F(DefinitionFileTest, TheFileLanguageAppliesWithoutGuilang)
{
    TLanguageScope language(kGuiCzech);
    UseFile("definition_full.xml");
    ASSERT_EQ(ReadDefinitionFile(m_settings), 1);
    ParseCommandLine(m_settings, Q(u"reqfile=/tmp/out.xml"));
    ApplyCommandLine(m_settings);
    SelectGuiLanguage(m_settings);
    EXPECT_EQ(GuiLanguage(), kGuiEnglish);
    EXPECT_EQ(m_settings.m_outputPath, Q(u"/tmp/out.xml"));
}

TEST_F(DefinitionFileTest, ReadsTheEncodingTheDeclarationNames)
{
    UseFile("definition_cp1250.xml");
    ASSERT_EQ(ReadDefinitionFile(m_settings), 1);
    EXPECT_EQ(m_settings.m_guiLanguageCode, Q(u"cz"));
    EXPECT_EQ(m_settings.m_commandLine[Q(u"surname")], Q(u"Novák"));
    EXPECT_EQ(m_settings.m_commandLine[Q(u"city")], Q(u"Žluťoučký"));
}

TEST_F(DefinitionFileTest, ABrokenFileIsIgnored)
{
    UseFile("definition_broken.xml");
    m_settings.m_commandLine[Q(u"name")] = Q(u"Jan");
    QString problem;
    EXPECT_EQ(ReadDefinitionFile(m_settings, &problem), 0);
    // One line that names the file and says what the parser found.
    EXPECT_TRUE(problem.startsWith(m_settings.m_definitionFilePath + Q(u": ")))
        << problem.toStdString();
    EXPECT_TRUE(problem.contains(Q(u"DataPages"))) << problem.toStdString();
    EXPECT_FALSE(problem.contains(u'\n'));
    EXPECT_EQ(m_settings.m_guiLanguageCode, Q(u"cs"));
    EXPECT_EQ(m_settings.m_commandLine.size(), 1u);
    EXPECT_TRUE(m_settings.m_fieldStates.empty());
}

TEST_F(DefinitionFileTest, MissingFileOrDirectory)
{
    ASSERT_TRUE(m_dir.isValid());
    LocateWorkDirectory(m_settings, m_dir.path(), QString());
    QString problem;
    EXPECT_EQ(ReadDefinitionFile(m_settings, &problem), 0);
    EXPECT_TRUE(problem.isEmpty()); // no file is no problem: the defaults apply silently
    // A directory of that name is no definition file either.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(Q(u"ostrel.xml")));
    EXPECT_EQ(ReadDefinitionFile(m_settings), 0);
    m_settings.m_definitionFilePath.clear();
    EXPECT_EQ(ReadDefinitionFile(m_settings), 0);
    EXPECT_TRUE(m_settings.m_commandLine.empty());
}

TEST_F(DefinitionFileTest, AFileWithoutTheSectionsChangesNothing)
{
    ASSERT_TRUE(m_dir.isValid());
    QFile file(m_dir.filePath(Q(u"ostrel.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Ostrel/>");
    file.close();
    LocateWorkDirectory(m_settings, m_dir.path(), QString());
    EXPECT_EQ(ReadDefinitionFile(m_settings), 1);
    EXPECT_EQ(m_settings.m_guiLanguageCode, Q(u"cs"));
    EXPECT_TRUE(m_settings.m_commandLine.empty());
    EXPECT_TRUE(m_settings.m_fieldStates.empty());
}

} // namespace
