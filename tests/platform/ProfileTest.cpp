// Private-profile (INI) reader: the platform's rules on a table of cases.
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string IniContent()
{
    return "\xEF\xBB\xBF; written by hand\r\n"
           "Orphan = before any section\r\n"
           "[General]\r\n"
           "Name = Alice  \r\n"
           "Quoted = \"  padded  \"\r\n"
           "Single='x'\r\n"
           "Mismatch=\"abc'\r\n"
           "LoneQuote=\"\r\n"
           "Empty =\r\n"
           "  key with blanks\t=\t v w \r\n"
           "Url = https://mss.example/ra?a=b=c\r\n"
           "Dup = first\r\n"
           "dup = second\r\n"
           "No equals sign here\r\n"
           ";Commented = yes\r\n"
           "   ; Indented = comment\r\n"
           "Inline = value ; not a comment\r\n"
           "Number = 42\r\n"
           "Hex = 0x1F\r\n"
           "HexUpper = 0XfF\r\n"
           "Neg = -17\r\n"
           "Plus =   +5 apples\r\n"
           "NoDigits = abc\r\n"
           "BareHex = 0x\r\n"
           "Wrap = 4294967295\r\n"
           "QuotedInt = \"12\"\r\n"
           "DoubleSign = --3\r\n"
           "Long = " +
           std::string(300, 'L') +
           "\r\n"
           "Utf = " +
           std::string(258, 'a') + "\xC4\x8D" +
           "\r\n"
           "[ Other Section ]\n"
           "Key = other\n"
           "[Broken\n"
           "[general]\n"
           "Later = in the second General section\n"
           "Name = Bob\n";
}

class ProfileFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "profile-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        ASSERT_GE(fd, 0);
        close(fd);
        s_path = pattern;
        std::ofstream(s_path, std::ios::binary) << IniContent();
    }
    static void TearDownTestSuite() { std::remove(s_path.c_str()); }
    static std::string s_path;
};
std::string ProfileFile::s_path;

struct StringCase
{
    const char* name;
    const char* section;
    const char* key;
    std::string defaultValue;
    std::string expected;
};

void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileStringCases : public ProfileFile, public ::testing::WithParamInterface<StringCase>
{
};

TEST_P(ProfileStringCases, FollowsThePlatformRules)
{
    const StringCase& c = GetParam();
    EXPECT_EQ(ProfileString(c.section, c.key, c.defaultValue, s_path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileStringCases,
    ::testing::Values(
        StringCase{"PlainValueTrimmed", "General", "Name", "-", "Alice"},
        StringCase{"NamesIgnoreCase", "GENERAL", "nAmE", "-", "Alice"},
        StringCase{"RequestedNamesTrimmed", "  General ", " Name\t", "-", "Alice"},
        StringCase{"DoubleQuotesStripped", "General", "Quoted", "-", "  padded  "},
        StringCase{"SingleQuotesStripped", "General", "Single", "-", "x"},
        StringCase{"MismatchedQuotesKept", "General", "Mismatch", "-", "\"abc'"},
        StringCase{"LoneQuoteKept", "General", "LoneQuote", "-", "\""},
        StringCase{"EmptyValueIsNotDefault", "General", "Empty", "dflt", ""},
        StringCase{"BlanksAroundKeyName", "General", "key with blanks", "-", "v w"},
        StringCase{"OnlyFirstEqualsSplits", "General", "Url", "-", "https://mss.example/ra?a=b=c"},
        StringCase{"FirstKeyWins", "General", "DUP", "-", "first"},
        StringCase{"LineWithoutEqualsIgnored", "General", "No equals sign here", "dflt", "dflt"},
        StringCase{"CommentLineIgnored", "General", ";Commented", "dflt", "dflt"},
        StringCase{"CommentedKeyNotFound", "General", "Commented", "dflt", "dflt"},
        StringCase{"IndentedCommentIgnored", "General", "Indented", "dflt", "dflt"},
        StringCase{"SemicolonInsideValueKept", "General", "Inline", "-", "value ; not a comment"},
        StringCase{"OnlyFirstSectionSearched", "General", "Later", "dflt", "dflt"},
        StringCase{"SectionNameTrimmed", "other section", "key", "-", "other"},
        StringCase{"KeyBeforeAnySectionUnreachable", "", "Orphan", "dflt", "dflt"},
        StringCase{"MissingSection", "Nowhere", "Name", "dflt", "dflt"},
        StringCase{"MissingKey", "General", "Nothing", "dflt", "dflt"},
        StringCase{"EmptyKeyGivesDefault", "General", "", "dflt", "dflt"},
        StringCase{"DefaultTrailingBlanksRemoved", "General", "Nothing", "  dflt \t ", "  dflt"},
        StringCase{"ValueCutTo259", "General", "Long", "-", std::string(259, 'L')},
        StringCase{"CutNeverSplitsACharacter", "General", "Utf", "-", std::string(258, 'a')},
        StringCase{"LongDefaultCut", "General", "Nothing", std::string(300, 'd'),
                   std::string(259, 'd')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileString, MissingFileGivesDefault)
{
    EXPECT_EQ(ProfileString("General", "Name", "dflt", "/nonexistent/dir/file.cfg"), "dflt");
    EXPECT_EQ(ProfileString("General", "Name", "dflt", ""), "dflt");
    EXPECT_EQ(ProfileInt("General", "Number", 7, "/nonexistent/dir/file.cfg"), 7);
}

struct IntCase
{
    const char* key;
    int defaultValue;
    int expected;
};

void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << c.key;
}

class ProfileIntCases : public ProfileFile, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(ProfileIntCases, ReadsAsThePlatformReads)
{
    EXPECT_EQ(ProfileInt("General", GetParam().key, GetParam().defaultValue, s_path),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileIntCases,
                         ::testing::Values(IntCase{"Number", -1, 42}, IntCase{"Hex", -1, 31},
                                           IntCase{"HexUpper", -1, 255}, IntCase{"Neg", -1, -17},
                                           IntCase{"Plus", -1, 5}, IntCase{"NoDigits", -1, 0},
                                           IntCase{"BareHex", -1, 0}, IntCase{"Wrap", 0, -1},
                                           IntCase{"QuotedInt", -1, 12},
                                           IntCase{"DoubleSign", -1, 0}, IntCase{"Empty", 20, 20},
                                           IntCase{"Missing", 20, 20}, IntCase{"Name", 20, 0}),
                         [](const auto& info) { return std::string(info.param.key); });

} // namespace
