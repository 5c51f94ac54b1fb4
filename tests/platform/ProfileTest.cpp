// Private-profile (INI) reader: the platform's rules on a table of cases.
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// PROFILE_TEST_ASAN is set both for GCC's way of announcing an AddressSanitizer build and for
// Clang's `__has_feature` query. ReadAndExit tests it to leave out the address-space cap.
#define PROFILE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROFILE_TEST_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

// Builds the one file that every table case reads. The lines up to "[ Other Section ]" end in CR
// LF and the rest end in a bare LF, so one file covers both. Long holds 300 bytes. Utf holds 258
// ASCII bytes and then one two-byte UTF-8 character, so a 259-byte cut falls inside that
// character. The second "[general]" differs from "[General]" only in case, which tests that only
// the first matching section is searched.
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

// Writes IniContent once for the whole suite into a uniquely named temporary file. Every
// parameterised case reads that path through s_path, and the file is removed after the last case.
class ProfileFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // mkstemp replaces the XXXXXX in place and creates the file, which reserves a unique name.
        // The descriptor is closed at once, and the file is rewritten through ofstream in binary
        // mode so that every CR byte reaches the file unchanged.
        std::string pattern = (fs::temp_directory_path() / "profile-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        // An ASSERT in a static function only returns from that function. On failure s_path stays
        // empty, and the cases then read no file and see defaults.
        ASSERT_GE(fd, 0);
        close(fd);
        s_path = pattern;
        std::ofstream(s_path, std::ios::binary) << IniContent();
    }
    static void TearDownTestSuite() { std::remove(s_path.c_str()); }
    static std::string s_path;
};
std::string ProfileFile::s_path;

// The name becomes the gtest test name through the generator at the end of
// INSTANTIATE_TEST_SUITE_P. It must therefore be unique and made only of letters, digits and
// underscores.
struct StringCase
{
    const char* name;
    const char* section;
    const char* key;
    std::string defaultValue;
    std::string expected;
};

// Makes gtest print the row's name in failure messages instead of a byte dump of the struct.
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

// The rules pinned by the table are these. Section and key names match ignoring case and
// surrounding blanks. Values are trimmed, and one matching pair of quotes is stripped, while
// mismatched or lone quotes stay. Only the first "=" splits a line. Lines starting with ";" after
// blanks are skipped, but a ";" inside a value stays. The first section and first key with the
// requested name win. A key above any section cannot be reached, even with an empty section name.
// The default loses only its trailing blanks. Results are cut to 259 bytes, moving back before a
// character the cut would split.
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

// Needs no fixture file: a path that cannot exist and the empty path both fall back to the
// default, for strings and for integers.
TEST(ProfileString, MissingFileGivesDefault)
{
    EXPECT_EQ(ProfileString("General", "Name", "dflt", "/nonexistent/dir/file.cfg"), "dflt");
    EXPECT_EQ(ProfileString("General", "Name", "dflt", ""), "dflt");
    EXPECT_EQ(ProfileInt("General", "Number", 7, "/nonexistent/dir/file.cfg"), 7);
}

// The key doubles as the test name, so each key may appear only once in the table.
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

// Read from the expected values: leading blanks and one sign are accepted, "0x" or "0X" switches
// to hex, and parsing stops at the first non-digit, so "+5 apples" gives 5. Quotes are stripped
// before parsing, so "\"12\"" gives 12. A value without leading digits gives 0 rather than the
// default, as "abc", "0x", "--3" and Name show. Only an empty or missing value gives the default.
// 4294967295 wraps to -1 in a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Table, ProfileIntCases,
                         ::testing::Values(IntCase{"Number", -1, 42}, IntCase{"Hex", -1, 31},
                                           IntCase{"HexUpper", -1, 255}, IntCase{"Neg", -1, -17},
                                           IntCase{"Plus", -1, 5}, IntCase{"NoDigits", -1, 0},
                                           IntCase{"BareHex", -1, 0}, IntCase{"Wrap", 0, -1},
                                           IntCase{"QuotedInt", -1, 12},
                                           IntCase{"DoubleSign", -1, 0}, IntCase{"Empty", 20, 20},
                                           IntCase{"Missing", 20, 20}, IntCase{"Name", 20, 0}),
                         [](const auto& info) { return std::string(info.param.key); });

// --- line ends --------------------------------------------------------------------------------

struct LineEndCase
{
    const char* name;
    // Written byte for byte in binary mode, so every CR in the text reaches the reader.
    std::string content;
};

void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has no shared file; each case writes its own content into its own temporary directory.
class ProfileLineEnds : public ::testing::TestWithParam<LineEndCase>
{
};

// Every key of [S] is found, whichever line end separates the lines.
TEST_P(ProfileLineEnds, EveryLineEndSeparatesLines)
{
    const testsupport::TempDir dir("profile-ends");
    ASSERT_TRUE(dir.Valid());
    const std::string path = dir.File("host.cfg");
    std::ofstream(path, std::ios::binary) << GetParam().content;
    // State reports how loading the path went. String and Int then answer lookups from the same
    // object.
    const TProfileFile file(path);
    EXPECT_EQ(file.State(), ProfileFileState::Read);
    EXPECT_EQ(file.String("S", "A", "-"), "1");
    EXPECT_EQ(file.String("S", "B", "-"), "two");
    EXPECT_EQ(file.Int("S", "C", -1), 3);
    EXPECT_EQ(file.String("T", "D", "-"), "4");
}

// "LfCrIsTwoEnds" shows that "\n\r" counts as two line ends with an empty line between them, not
// as one reversed CR LF. A lone CR ends a line, "\r\r" leaves an empty line, and a last line with
// no line end is still read.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileLineEnds,
    ::testing::Values(LineEndCase{"Lf", "[S]\nA=1\nB=two\nC=3\n[T]\nD=4\n"},
                      LineEndCase{"CrLf", "[S]\r\nA=1\r\nB=two\r\nC=3\r\n[T]\r\nD=4\r\n"},
                      LineEndCase{"LoneCr", "[S]\rA=1\rB=two\rC=3\r[T]\rD=4\r"},
                      LineEndCase{"LoneCrNoFinalEnd", "[S]\rA=1\rB=two\rC=3\r[T]\rD=4"},
                      LineEndCase{"Mixed", "[S]\rA=1\r\nB=two\nC=3\r\r[T]\n\rD=4"},
                      LineEndCase{"LfCrIsTwoEnds", "[S]\n\rA=1\n\rB=two\n\rC=3\n\r[T]\n\rD=4"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what kind of file is read ---------------------------------------------------------------

/// A folder with one entry of each kind a configuration path could name.
class ProfileFileKinds : public ::testing::Test
{
protected:
    // An ASSERT in SetUp skips the test body when the temporary directory could not be made.
    void SetUp() override { ASSERT_TRUE(m_temp.Valid()); }

    // Writes the content in binary mode into the temporary directory and returns the full path,
    // ready to be used as a table row.
    std::string Regular(const std::string& name, const std::string& content)
    {
        const std::string path = m_temp.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // m_temp must stay declared above m_dir. Members are initialised in declaration order, and
    // m_dir is a reference bound to the path m_temp holds.
    testsupport::TempDir m_temp{"profile-kinds"};
    const fs::path& m_dir = m_temp.Path();
};

/// "[S]\nK=found\n" padded with comment lines to exactly `size` bytes.
std::string ProfileOfSize(std::size_t size)
{
    // The 12-byte header needs size to be at least 12; a smaller size returns the header
    // unchanged.
    std::string text = "[S]\nK=found\n";
    while (text.size() < size) {
        // Each padding line is at most 1000 bytes: a ";", then line-2 times "x", then "\n". A
        // comment line needs at least two bytes, so a single remaining byte becomes a bare "\n".
        // For size 15, 3 bytes remain and ";x\n" is appended; for size 13, only "\n" is appended.
        const std::size_t line = std::min<std::size_t>(size - text.size(), 1000);
        text += line == 1 ? std::string("\n") : ";" + std::string(line - 2, 'x') + "\n";
    }
    return text;
}

// The child of ExpectReadInChild: stopped after ten seconds, and (outside the sanitizer builds,
// which reserve a large address space) with its memory capped at 1 GiB.
[[noreturn]] void ReadAndExit(const std::string& path, ProfileFileState expected, const char* value)
{
    // SIGALRM's default action ends the child. EXPECT_EXIT then sees a signal instead of exit code
    // 0, so a hung read fails the case.
    alarm(10);
#ifndef PROFILE_TEST_ASAN
    // Capping the child's address space makes an attempt to load endless input, such as a link to
    // /dev/zero, fail in the child instead of using up the machine's memory.
    const rlimit limit{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const TProfileFile file(path);
    // The object's state and lookup and the free ProfileString function must all agree for the
    // same path.
    const bool ok = file.State() == expected && file.String("S", "K", "dflt") == value &&
                    ProfileString("S", "K", "dflt", path) == value;
    std::exit(ok ? 0 : 1);
}

// Reads the file in a child process, so that a blocked open, an endless read or a thrown
// exception fails the case instead of taking the test run with it.
void ExpectReadInChild(const std::string& path, ProfileFileState expected, const char* value)
{
    // The empty pattern accepts any output on stderr; only exit code 0 passes. Streaming the path
    // names the failing row.
    EXPECT_EXIT(ReadAndExit(path, expected, value), ::testing::ExitedWithCode(0), "") << path;
}

TEST_F(ProfileFileKinds, OnlyRegularFilesUpToOneMebibyteAreRead)
{
    const std::string regular = Regular("host.cfg", "[S]\nK=found\n");
    const std::string fifo = (m_dir / "fifo.cfg").string();
    // Opening a FIFO for reading blocks until a writer appears, which is one reason each row is
    // read in a timed child.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(m_dir / "dir.cfg");
    // A link to a character device that gives endless bytes, so the reader must see the target's
    // kind and not just follow the link and read.
    fs::create_symlink("/dev/zero", m_dir / "zero.cfg");
    fs::create_symlink(regular, m_dir / "link.cfg");
    // A link whose target is absent counts as Missing, while the link to the regular file is
    // followed and read.
    fs::create_symlink(m_dir / "nowhere", m_dir / "dangling.cfg");

    struct Row
    {
        std::string path;
        ProfileFileState state;
        const char* value;
    };
    // A file of exactly ProfileMaxFileSize bytes is read, and one more byte gives TooLarge. A path
    // that goes through a regular file, or the empty path, is Missing. Directories, FIFOs and
    // devices are NotRegular. Every row not read expects the default.
    const Row rows[] = {
        {regular, ProfileFileState::Read, "found"},
        {(m_dir / "link.cfg").string(), ProfileFileState::Read, "found"},
        {Regular("exact.cfg", ProfileOfSize(ProfileMaxFileSize)), ProfileFileState::Read, "found"},
        {Regular("over.cfg", ProfileOfSize(ProfileMaxFileSize + 1)), ProfileFileState::TooLarge,
         "dflt"},
        {(m_dir / "missing.cfg").string(), ProfileFileState::Missing, "dflt"},
        {(m_dir / "dangling.cfg").string(), ProfileFileState::Missing, "dflt"},
        {(m_dir / "host.cfg/below").string(), ProfileFileState::Missing, "dflt"},
        {"", ProfileFileState::Missing, "dflt"},
        {(m_dir / "dir.cfg").string(), ProfileFileState::NotRegular, "dflt"},
        {fifo, ProfileFileState::NotRegular, "dflt"},
        {(m_dir / "zero.cfg").string(), ProfileFileState::NotRegular, "dflt"},
        {"/dev/null", ProfileFileState::NotRegular, "dflt"},
    };
    for (const Row& row : rows)
        ExpectReadInChild(row.path, row.state, row.value);
}

} // namespace
