// Support utilities: random text, string helpers, files and process launch.
#include "plugin/common/FileUtils.h"
#include "plugin/common/ProcessUtils.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"

#include "platform/LastError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

using namespace quendel;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Converts a path through its narrow string and MbToWide, so that each file test can reach the
// u16string overloads of the helpers with the same file it wrote through std::filesystem.
std::u16string W(const fs::path& path)
{
    return MbToWide(path.string());
}

// ---------------------------------------------------------------------------------------------
// RandomText

TEST(RandomText, GivesTheLengthAskedFromTheAlphabet)
{
    // The 62000-character test below depends on this count: with 62 symbols, each one is expected
    // about 1000 times.
    EXPECT_EQ(RandomTextAlphabet.size(), 62u);
    const std::string password = RandomText(8);
    ASSERT_EQ(password.size(), 8u);
    for (const char c : password) {
        EXPECT_NE(RandomTextAlphabet.find(c), std::string_view::npos) << c;
    }
    // A zero length is a valid request and yields an empty string rather than a failure.
    EXPECT_EQ(RandomText(0), "");
}

// Each of the 62 characters is expected about 1000 times in 62000 draws, so a fair generator
// practically never misses one; a missing character points at a generator that cannot reach part
// of the alphabet.
TEST(RandomText, UsesEveryCharacterOfTheAlphabet)
{
    const std::string text = RandomText(62000);
    const std::set<char> seen(text.begin(), text.end());
    EXPECT_EQ(seen, std::set<char>(RandomTextAlphabet.begin(), RandomTextAlphabet.end()));
}

// ---------------------------------------------------------------------------------------------
// String helpers

struct TrimCase
{
    std::string text;
    std::string set;
    std::string expected;
};

// TrimChars edits its argument in place and removes only the characters of the set, and only at
// the two ends. Inner characters stay, as the " \tx\t " row shows: the tabs survive because they
// are not in the set. An empty set leaves the text unchanged, and a text made only of set
// characters becomes empty.
class TrimCharsCases : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimCharsCases, RemovesSetCharactersAtBothEnds)
{
    std::string text = GetParam().text;
    TrimChars(text, GetParam().set);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TrimCharsCases,
                         ::testing::Values(TrimCase{"  a b  ", " ", "a b"},
                                           TrimCase{"     ", " ", ""},
                                           TrimCase{"\r\nline\r\n", "\r\n", "line"},
                                           TrimCase{"", " ", ""}, TrimCase{" \tx\t ", " ", "\tx\t"},
                                           TrimCase{"abc", "", "abc"}));

struct ReplaceCase
{
    std::string text;
    std::string search;
    std::string replacement;
    std::string expected;
};

// ReplaceAll returns a new string. The search resumes after each inserted replacement, so the
// output is never rescanned. The "\n\n\n\n" row has two matches, each replaced by "\n", giving
// "\n\n" rather than "\n", and "aaa" with "a" to "aa" ends instead of growing forever. An empty
// search string returns the text unchanged.
class ReplaceAllCases : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplaceAllCases, ReplacesEveryOccurrenceOnce)
{
    EXPECT_EQ(ReplaceAll(GetParam().text, GetParam().search, GetParam().replacement),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceAllCases,
    ::testing::Values(ReplaceCase{"\n\n\n\n", "\n\n", "\n", "\n\n"},
                      ReplaceCase{"aaa", "a", "aa", "aaaaaa"}, ReplaceCase{"a.b.c", ".", "", "abc"},
                      ReplaceCase{"abc", "", "x", "abc"}, ReplaceCase{"abc", "x", "y", "abc"},
                      ReplaceCase{"Error\n\nCode: 1", "\n\n", "\n", "Error\nCode: 1"}));

struct FindCase
{
    std::string text;
    std::string search;
    bool fromEnd;
    std::size_t position;
    std::size_t after;
};

class FindTextCases : public ::testing::TestWithParam<FindCase>
{
};

// The out value starts at 999 so the table can tell "left untouched" apart from "written". On
// success it receives the index just past the match: "bc" in "abcabc" is found at 1 (after 3) from
// the front and at 4 (after 6) from the end. An empty search string or no match returns npos and
// leaves it at 999.
TEST_P(FindTextCases, FindsFirstOrLast)
{
    std::size_t after = 999;
    EXPECT_EQ(FindText(GetParam().text, GetParam().search, GetParam().fromEnd, &after),
              GetParam().position);
    EXPECT_EQ(after, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Table, FindTextCases,
                         ::testing::Values(FindCase{"abcabc", "bc", false, 1, 3},
                                           FindCase{"abcabc", "bc", true, 4, 6},
                                           FindCase{"abc", "", false, std::string::npos, 999},
                                           FindCase{"abc", "x", true, std::string::npos, 999},
                                           FindCase{"", "x", false, std::string::npos, 999}));

struct SplitOnceCase
{
    std::string text;
    std::string separator;
    bool ok;
    std::string first;
    std::string second;
};

class SplitOnceCases : public ::testing::TestWithParam<SplitOnceCase>
{
};

// The outputs start as "untouched" to show that SplitOnce writes them only when it succeeds. It
// splits at the first separator, so "a=b=c" gives "a" and "b=c". It fails when the separator is
// empty or absent, and also when the separator stands at position 0, which would leave an empty
// first part.
TEST_P(SplitOnceCases, SplitsAtTheFirstSeparator)
{
    std::string first = "untouched";
    std::string second = "untouched";
    EXPECT_EQ(SplitOnce(GetParam().text, GetParam().separator, first, second), GetParam().ok);
    EXPECT_EQ(first, GetParam().first);
    EXPECT_EQ(second, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitOnceCases,
    ::testing::Values(SplitOnceCase{"key=value", "=", true, "key", "value"},
                      SplitOnceCase{"a=b=c", "=", true, "a", "b=c"},
                      SplitOnceCase{"a=", "=", true, "a", ""},
                      SplitOnceCase{"a::b", "::", true, "a", "b"},
                      SplitOnceCase{"=value", "=", false, "untouched", "untouched"},
                      SplitOnceCase{"novalue", "=", false, "untouched", "untouched"},
                      SplitOnceCase{"a=b", "", false, "untouched", "untouched"}));

struct SplitAllCase
{
    std::string text;
    std::string separator;
    bool dropEmptyLast;
    bool ok;
    std::vector<std::string> pieces;
};

class SplitAllCases : public ::testing::TestWithParam<SplitAllCase>
{
};

// SplitAll appends to the vector it is given instead of clearing it, which is why "earlier" must
// still lead the result. dropEmptyLast drops only one trailing empty piece: leading and inner
// empty pieces stay, and the "\r\n" row shows that a multi-character separator works the same way.
// An empty text or an empty separator returns false and appends nothing.
TEST_P(SplitAllCases, AppendsEveryPiece)
{
    std::vector<std::string> pieces = {"earlier"};
    EXPECT_EQ(SplitAll(GetParam().text, GetParam().separator, pieces, GetParam().dropEmptyLast),
              GetParam().ok);
    std::vector<std::string> expected = {"earlier"};
    expected.insert(expected.end(), GetParam().pieces.begin(), GetParam().pieces.end());
    EXPECT_EQ(pieces, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitAllCases,
                         ::testing::Values(SplitAllCase{"a;b", ";", false, true, {"a", "b"}},
                                           SplitAllCase{"a;", ";", false, true, {"a", ""}},
                                           SplitAllCase{"a;", ";", true, true, {"a"}},
                                           SplitAllCase{";a", ";", true, true, {"", "a"}},
                                           SplitAllCase{"a;;b", ";", true, true, {"a", "", "b"}},
                                           SplitAllCase{"a", ";", false, true, {"a"}},
                                           SplitAllCase{
                                               "a\r\nb\r\n", "\r\n", true, true, {"a", "b"}},
                                           SplitAllCase{"", ";", false, false, {}},
                                           SplitAllCase{"a;b", "", false, false, {}}));

// Only ASCII lower-case letters change. The two-byte non-ASCII prefix, digits, blanks and
// underscores are copied as they are.
TEST(ToUpper, UpperCasesAsciiBytesOnly)
{
    EXPECT_EQ(ToUpper("state_srequirement_wait_"), "STATE_SREQUIREMENT_WAIT_");
    EXPECT_EQ(ToUpper("\xC4\x8D"
                      "au 1x"),
              "\xC4\x8D"
              "AU 1X");
    EXPECT_EQ(ToUpper(""), "");
}

struct CompareCase
{
    const char* a;
    const char* b;
    int sign;
};

// GoogleTest calls this to print a parameter in failure messages. The null checks are needed
// because the table passes null pointers, which streaming cannot take.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

class CompareNoCaseCases : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareNoCaseCases, IgnoresLetterCase)
{
    const int result = CompareNoCase(GetParam().a, GetParam().b);
    // CompareNoCase may return any magnitude, so only its sign is compared; (result > 0) - (result
    // < 0) maps it to -1, 0 or 1.
    EXPECT_EQ((result > 0) - (result < 0), GetParam().sign);
}

// A null pointer compares like an empty string: null equals "" and sorts before "a". When one
// string is a prefix of the other, the longer one sorts after, as in "ok" versus "oK " and "ab"
// versus "A". Non-ASCII letters fold as well, as the rows with accented letters show.
INSTANTIATE_TEST_SUITE_P(Table, CompareNoCaseCases,
                         ::testing::Values(CompareCase{"ok", "OK", 0},
                                           CompareCase{"STATE_SREQUIREMENT_WAIT_FOR_CA_ID",
                                                       "state_srequirement_wait_for_ca_id", 0},
                                           CompareCase{"Čáp Řeřicha", "čÁP řEŘICHA", 0},
                                           CompareCase{"Error", "error", 0},
                                           CompareCase{"a", "b", -1}, CompareCase{"B", "a", 1},
                                           CompareCase{"ab", "A", 1}, CompareCase{nullptr, "", 0},
                                           CompareCase{nullptr, nullptr, 0},
                                           CompareCase{nullptr, "a", -1},
                                           CompareCase{"ok", "oK ", -1},
                                           // ASCII folds to lower case, so '_' sorts before 'A'.
                                           CompareCase{"_x", "Ax", -1},
                                           CompareCase{"Řa", "ř", 1}));

// The range 100 to 200 checks both edges, 131 and 140, together with their neighbours 130 and 141,
// and many codes far from the range.
TEST(IsConnectionError, CoversCodes131To140)
{
    for (int code = 100; code <= 200; ++code) {
        EXPECT_EQ(IsConnectionError(code), code >= 131 && code <= 140) << code;
    }
}

// ---------------------------------------------------------------------------------------------
// Files and processes

class UtilsFiles : public ::testing::Test
{
protected:
    // Each fixture test gets its own temporary directory, which goes away with m_temp. A failed
    // creation stops the test before any file is touched.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        m_dir = m_temp.Path();
    }
    testsupport::TempDir m_temp{"utils dir"};
    fs::path m_dir;
};

// FileExists has a narrow and a wide overload; both must agree for present and absent files and
// return false for an empty path.
TEST_F(UtilsFiles, FileExistsInBothFlavours)
{
    const fs::path file = m_dir / "present.cfg";
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(file.string()));
    EXPECT_TRUE(FileExists(W(file)));
    EXPECT_FALSE(FileExists((m_dir / "absent.cfg").string()));
    EXPECT_FALSE(FileExists(W(m_dir / "absent.cfg")));
    EXPECT_FALSE(FileExists(std::string()));
    EXPECT_FALSE(FileExists(std::u16string()));
}

// MakeTempFile creates the file, not just a name: FileSize succeeds and reports 0 bytes. rfind
// with position 0 is true only when the file name starts with the prefix. The file lies outside
// the fixture directory, so it is removed by hand.
TEST(MakeTempFile, CreatesAnEmptyFileWithThePrefix)
{
    const std::u16string path = MakeTempFile(u"ra");
    ASSERT_FALSE(path.empty());
    const fs::path file(WideToMb(path));
    EXPECT_EQ(file.filename().string().rfind("ra", 0), 0u);
    uint64_t size = 99;
    EXPECT_EQ(FileSize(path, size), 1);
    EXPECT_EQ(size, 0u);
    fs::remove(file);
}

// FileSize returns 1 and sets the size on success; "<Ostrel/>" is 9 bytes. A missing file or an
// empty path returns 0.
TEST_F(UtilsFiles, FileSizeOfPresentAndMissingFiles)
{
    const fs::path file = m_dir / "d.xml";
    std::ofstream(file) << "<Ostrel/>";
    uint64_t size = 0;
    EXPECT_EQ(FileSize(W(file), size), 1);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(FileSize(W(m_dir / "gone.xml"), size), 0);
    EXPECT_EQ(FileSize(u"", size), 0);
}

// 65535 * 2 + 17 = 131087 bytes, so a write done in pieces of 65535 bytes needs three of them. The
// last byte is set to 'z' so that a dropped or repeated piece shows up in the comparison. The
// append flag adds to the file, while false replaces its content. An empty path, null data or a
// zero length returns 0, and the final read shows that the file was left as "new".
TEST_F(UtilsFiles, WriteFileBytesAboveOnePiece)
{
    const fs::path file = m_dir / "additional.txt";
    std::string data(65535 * 2 + 17, 'a');
    data.back() = 'z';
    ASSERT_EQ(WriteFileBytes(W(file), data.data(), data.size(), false), 1);
    EXPECT_EQ(ReadFile(file), data);
    ASSERT_EQ(WriteFileBytes(W(file), "tail", 4, true), 1);
    EXPECT_EQ(ReadFile(file), data + "tail");
    ASSERT_EQ(WriteFileBytes(W(file), "new", 3, false), 1);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(WriteFileBytes(u"", "x", 1, false), 0);
    EXPECT_EQ(WriteFileBytes(W(file), nullptr, 1, false), 0);
    EXPECT_EQ(WriteFileBytes(W(file), "x", 0, false), 0);
    EXPECT_EQ(ReadFile(file), "new");
}

// The mode argument passes straight to the stream: the default replaces the content, while
// std::ios::app adds to it. Failure to open, for an empty path or a directory that does not exist,
// returns 0, so no directories are created.
TEST_F(UtilsFiles, WriteTextFileUsesTheStreamModes)
{
    const fs::path file = m_dir / "text.txt";
    ASSERT_EQ(WriteTextFile(file.string(), "first\n"), 1);
    ASSERT_EQ(WriteTextFile(file.string(), "second\n", std::ios::app), 1);
    EXPECT_EQ(ReadFile(file), "first\nsecond\n");
    ASSERT_EQ(WriteTextFile(file.string(), "only\n"), 1);
    EXPECT_EQ(ReadFile(file), "only\n");
    EXPECT_EQ(WriteTextFile("", "x"), 0);
    EXPECT_EQ(WriteTextFile((m_dir / "missing" / "x.txt").string(), "x"), 0);
}

struct SplitPathCase
{
    std::string path;
    std::string directory;
    std::string fileName;
};

class SplitPathCases : public ::testing::TestWithParam<SplitPathCase>
{
};

// The outputs start as "x" to show that SplitPath always overwrites them. It splits at the last
// '/', and the directory keeps no trailing slash. A path without any '/' yields two empty parts,
// not a file name. The narrow and wide overloads must give the same answer for every row, the
// non-ASCII one included.
TEST_P(SplitPathCases, SplitsAtTheLastSlash)
{
    std::string directory = "x";
    std::string fileName = "x";
    SplitPath(GetParam().path, directory, fileName);
    EXPECT_EQ(directory, GetParam().directory);
    EXPECT_EQ(fileName, GetParam().fileName);

    std::u16string wideDirectory;
    std::u16string wideFileName;
    SplitPath(MbToWide(GetParam().path), wideDirectory, wideFileName);
    EXPECT_EQ(wideDirectory, MbToWide(GetParam().directory));
    EXPECT_EQ(wideFileName, MbToWide(GetParam().fileName));
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPathCases,
                         ::testing::Values(SplitPathCase{"/etc/ra/host.cfg", "/etc/ra", "host.cfg"},
                                           SplitPathCase{"/host.cfg", "", "host.cfg"},
                                           SplitPathCase{"dir/", "dir", ""},
                                           SplitPathCase{"host.cfg", "", ""},
                                           SplitPathCase{"/opt/a b/č.cfg", "/opt/a b", "č.cfg"}));

TEST(OwnModulePath, IsTheFileThisCodeWasLoadedFrom)
{
    // /proc/self/exe is canonicalized so that symbolic links in the path of the running test
    // executable cannot make equal files compare unequal.
    EXPECT_EQ(OwnModulePath(), MbToWide(fs::canonical("/proc/self/exe").string()));
}

// The form-program launch: the data file's path with blanks travels intact between quotes.
TEST_F(UtilsFiles, RunProcessAndWaitPassesQuotedPathsIntact)
{
    // The program path goes unquoted, as the launch builds it; its directory has no blanks.
    const testsupport::TempDir programTemp("utils-program");
    // The program gets its own directory because the command line passes its path unquoted, so
    // that path must not contain a blank.
    ASSERT_TRUE(programTemp.Valid());
    const fs::path& programDir = programTemp.Path();
    const fs::path probe = programDir / "ostrel";
    fs::copy_file(PLATFORM_PROBE_PATH, probe);
    const fs::path report = m_dir / "report.txt";
    const fs::path dataFile = m_dir / "ra 12AB.tmp";
    // The report path and the reqfile value are quoted because the data file's name holds a blank.
    // The probe is expected to write each argument it receives to the report file and to exit with
    // the code given by exit=.
    const std::u16string commandLine = W(probe) + u" \"" + W(report) + u"\" reqfile=\"" +
                                       W(dataFile) + u"\" passwd=\"Ab3dE5gH\" exit=5";
    uint32_t exitCode = 0;
    // RunProcessAndWait returns 1 once the process has started, waits for it, and stores its exit
    // code through the pointer.
    const int started = RunProcessAndWait(commandLine, u"", &exitCode);
    ASSERT_EQ(started, 1);
    EXPECT_EQ(exitCode, 5u);
    const std::string content = ReadFile(report);
    // The whole reqfile argument, blank included, must reach the probe as one argument with the
    // quotes removed; the report holds one "arg:" line per argument.
    EXPECT_NE(content.find("arg:reqfile=" + dataFile.string() + "\n"), std::string::npos)
        << content;
    EXPECT_NE(content.find("arg:passwd=Ab3dE5gH\n"), std::string::npos) << content;
}

TEST_F(UtilsFiles, RunProcessAndWaitReturnsZeroForAMissingProgram)
{
    // The exit code starts at 42 to show that a failed launch leaves it untouched. The failure
    // itself appears as a 0 return and as ERROR_FILE_NOT_FOUND from LastPlatformError.
    uint32_t exitCode = 42;
    EXPECT_EQ(RunProcessAndWait(W(m_dir / "no-such-ostrel") + u" reqfile=\"x\"", u"", &exitCode),
              0);
    EXPECT_EQ(exitCode, 42u);
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
