// Temporary files, sizes, existence, writing in pieces, removal.
#include "platform/Files.h"
#include "platform/LastError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string. The
// extra parentheses keep the first argument from being parsed as a function declaration.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A private temporary directory that also serves as $TMPDIR for the test.
class FilesTest : public ::testing::Test
{
protected:
    // Points TMPDIR at the private directory, with a trailing slash, so temporary files land
    // there; the previous value, or its absence, is saved so TearDown can restore exactly that
    // state.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        m_dir = m_temp.Path();
        const char* old = std::getenv("TMPDIR");
        m_hadTmpdir = old != nullptr;
        m_oldTmpdir = old != nullptr ? old : "";
        setenv("TMPDIR", (m_dir.string() + "/").c_str(), 1);
    }
    // Unsets TMPDIR when it was not set before, so later tests in the process see the environment
    // they started with.
    void TearDown() override
    {
        if (m_hadTmpdir) {
            setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    testsupport::TempDir m_temp{"files"};
    fs::path m_dir;
    bool m_hadTmpdir = false;
    std::string m_oldTmpdir;
};

// Two calls with the same prefix must give distinct names, each an empty file directly in TMPDIR,
// starting with the prefix, ending in .tmp, with permission bits 0600.
TEST_F(FilesTest, TempFileIsNewEmptyPrivateAndKeepsItsPrefix)
{
    const std::string first = CreateTempFile("ra");
    const std::string second = CreateTempFile("ra");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    const fs::path path(first);
    EXPECT_EQ(path.parent_path(), m_dir);
    EXPECT_EQ(path.filename().string().rfind("ra", 0), 0u);
    EXPECT_EQ(path.extension(), ".tmp");
    EXPECT_EQ(fs::file_size(path), 0u);
    struct stat info
    {
    };
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, TempFilePrefixCannotLeaveTheDirectory)
{
    // A prefix with a parent-directory step is refused: the result is empty and the error is
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateTempFile("../ra"), "");
    EXPECT_EQ(LastPlatformError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, TempFileFailsInMissingDirectory)
{
    // TMPDIR is overridden, without trailing slash, to a directory that does not exist; TearDown
    // still restores the original value.
    setenv("TMPDIR", (m_dir / "missing").c_str(), 1);
    EXPECT_EQ(CreateTempFile("ra"), "");
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, SizeExistenceAndRemoval)
{
    // The name contains blanks, so the checks also show paths are used as given and not split.
    const fs::path file = m_dir / "data with blanks.xml";
    std::ofstream(file) << "12345";
    uint64_t size = 0;
    ASSERT_TRUE(FileSizeOf(file.string(), size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(PathExists(file.string()));
    EXPECT_TRUE(PathExists(m_dir.string()));

    EXPECT_FALSE(FileSizeOf(m_dir.string(), size)); // a directory has no file size
    // A FIFO has no size either, and asking must not wait for a writer.
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FileSizeOf(fifo.string(), size));
    // The pipe is reported as ERROR_ACCESS_DENIED, while the removed file below gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(LastPlatformError(), ERROR_ACCESS_DENIED);
    // After removal every query on the path fails, and a second RemoveFile returns false because
    // nothing is left.
    EXPECT_TRUE(RemoveFile(file.string()));
    EXPECT_FALSE(PathExists(file.string()));
    EXPECT_FALSE(FileSizeOf(file.string(), size));
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(RemoveFile(file.string()));
    // An empty path never counts as existing.
    EXPECT_FALSE(PathExists(""));
}

// One row: the input length and the exact piece sizes WriteInPieces must pass to the callback, in
// order.
struct PieceCase
{
    std::size_t length;
    std::vector<std::size_t> pieces;
};

class WriteInPiecesCases : public ::testing::TestWithParam<PieceCase>
{
};

TEST_P(WriteInPiecesCases, PiecesAreAtMost65535Bytes)
{
    const std::string data(GetParam().length, 'x');
    std::vector<std::size_t> pieces;
    const char* expectedStart = data.data();
    ASSERT_TRUE(
        WriteInPieces(data.data(), data.size(), MaxWritePiece, [&](const char* p, std::size_t n) {
            // Each piece must start where the previous one ended, so together the pieces cover the
            // buffer once, without gaps or overlap.
            EXPECT_EQ(p, expectedStart);
            expectedStart += n;
            pieces.push_back(n);
            return true;
        }));
    EXPECT_EQ(pieces, GetParam().pieces);
}

// The last row is the worked split: 200000 = 3 × 65535 + 3395, three full pieces and a remainder;
// an empty buffer makes no callback at all.
INSTANTIATE_TEST_SUITE_P(Lengths, WriteInPiecesCases,
                         ::testing::Values(PieceCase{0, {}}, PieceCase{1, {1}},
                                           PieceCase{65535, {65535}}, PieceCase{65536, {65535, 1}},
                                           PieceCase{200000, {65535, 65535, 65535, 3395}}));

TEST(WriteInPieces, StopsAtTheFirstRefusedPiece)
{
    const std::string data(200000, 'x');
    int calls = 0;
    // The callback accepts the first piece and refuses the second; WriteInPieces must then return
    // false and make no third call, although 200000 bytes need four pieces.
    EXPECT_FALSE(
        WriteInPieces(data.data(), data.size(), MaxWritePiece, [&](const char*, std::size_t) {
            ++calls;
            return calls < 2;
        }));
    EXPECT_EQ(calls, 2);
}

TEST_F(FilesTest, WriteReplacesOrAppends)
{
    const fs::path file = m_dir / "out.bin";
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7);
    }
    // The first write uses 200000 bytes of varied values, zero bytes included, so it spans several
    // pieces; then a replace must truncate to the new content, an append adds at the end, and
    // appending to a missing file creates it.
    ASSERT_TRUE(WriteBytesToFile(file.string(), big.data(), big.size(), false));
    EXPECT_EQ(ReadFile(file), big);
    ASSERT_TRUE(WriteBytesToFile(file.string(), "abc", 3, false));
    EXPECT_EQ(ReadFile(file), "abc");
    ASSERT_TRUE(WriteBytesToFile(file.string(), "def", 3, true));
    EXPECT_EQ(ReadFile(file), "abcdef");
    const fs::path fresh = m_dir / "fresh.bin";
    ASSERT_TRUE(WriteBytesToFile(fresh.string(), "x", 1, true));
    EXPECT_EQ(ReadFile(fresh), "x");
}

TEST_F(FilesTest, WriteRefusesMissingArguments)
{
    const std::string path = (m_dir / "never.bin").string();
    // An empty path, a null buffer or a zero length each fail without creating the file; the error
    // code is checked only after the write into a missing directory.
    EXPECT_FALSE(WriteBytesToFile("", "abc", 3, false));
    EXPECT_FALSE(WriteBytesToFile(path, nullptr, 3, false));
    EXPECT_FALSE(WriteBytesToFile(path, "abc", 0, false));
    EXPECT_FALSE(PathExists(path));
    EXPECT_FALSE(WriteBytesToFile((m_dir / "missing" / "x.bin").string(), "abc", 3, false));
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, AtomicReplaceWritesWholeOwnerOnlyFileAndLeavesNothingOnFailure)
{
    const fs::path file = m_dir / "request.xml";
    ASSERT_TRUE(WriteBytesToFile(file.string(), "old", 3, false));
    // The target is made 0644 first; after replacement it must be 0600 with the new content, so
    // the old mode is not carried over.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_TRUE(ReplaceFileAtomically(file.string(), "new content", 11));
    EXPECT_EQ(ReadFile(file), "new content");
    struct stat info
    {
    };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An empty document is still a complete replacement.
    ASSERT_TRUE(ReplaceFileAtomically(file.string(), "", 0));
    EXPECT_EQ(ReadFile(file), "");

    // The target is a directory: the rename fails, nothing beside it remains.
    const fs::path directory = m_dir / "dir";
    fs::create_directory(directory);
    EXPECT_FALSE(ReplaceFileAtomically(directory.string(), "x", 1));
    EXPECT_FALSE(ReplaceFileAtomically((m_dir / "missing" / "x.xml").string(), "x", 1));
    // The error is read after the missing-directory call, since the directory case runs first.
    EXPECT_EQ(LastPlatformError(), ERROR_FILE_NOT_FOUND);
    // Counting entries rather than checking names catches a leftover temporary of any name from
    // the three calls above.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // request.xml and dir only
}

// What stands at the named path decides how the document is written: into an existing regular
// file (also behind a link) in place, a new owner-only file where nothing is, nothing otherwise.
TEST_F(FilesTest, InPlaceWriteKeepsWhatTheCallerMadeAndCreatesOnlyWhereNothingIs)
{
    // Each setup puts a different kind of entry at the path before the write.
    enum class Setup
    {
        Nothing,
        GroupReadableFile,
        LinkToFile,
        DanglingLink,
        Directory,
        Pipe,
    };
    struct Row
    {
        const char* name;
        Setup setup;
        bool written;
        mode_t mode; // of what path names afterwards (through a link); 0: not checked
    };
    // The mode is that of whatever the path resolves to after a successful write: a new file is
    // 0600, an existing 0640 file keeps 0640, also when reached through a link.
    const Row rows[] = {
        {"nothing there: created owner-only", Setup::Nothing, true, 0600},
        {"host's 0640 file", Setup::GroupReadableFile, true, 0640},
        {"link to the host's file", Setup::LinkToFile, true, 0640},
        {"dangling link", Setup::DanglingLink, false, 0},
        {"directory", Setup::Directory, false, 0},
        {"pipe without reader", Setup::Pipe, false, 0},
    };
    const std::string document = "<TIVRA>document</TIVRA>";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works in its own numbered subdirectory, so the entry count at the end sees only
        // that row's files.
        const fs::path dir = m_dir / std::to_string(&row - rows);
        fs::create_directory(dir);
        const fs::path path = dir / "out.xml";
        const fs::path target = dir / "target.xml";
        switch (row.setup) {
        case Setup::Nothing:
            break;
        case Setup::GroupReadableFile:
            // The existing file holds 5000 bytes, far more than the document, so the read-back
            // check also shows the old tail is cut off.
            std::ofstream(path) << std::string(5000, 'x');
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
            break;
        case Setup::LinkToFile:
            std::ofstream(target) << "old";
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            fs::create_symlink(target, path);
            break;
        case Setup::DanglingLink:
            fs::create_symlink(target, path);
            break;
        case Setup::Directory:
            fs::create_directory(path);
            break;
        case Setup::Pipe:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        }
        struct stat before
        {
        };
        // lstat looks at the entry itself, so a dangling link still counts as existing and the
        // inode compared later is the link's, not its target's.
        const bool existed = lstat(path.c_str(), &before) == 0;

        EXPECT_EQ(WriteFileInPlaceOrCreate(path.string(), document.data(), document.size()),
                  row.written);
        struct stat after
        {
        };
        // The path exists afterwards exactly when it existed before or the write succeeded, so a
        // refused write creates nothing there.
        ASSERT_EQ(existed || row.written, lstat(path.c_str(), &after) == 0);
        if (existed) {
            // Whatever stood there still does: the same inode, the same kind.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        if (row.written) {
            EXPECT_EQ(ReadFile(path), document);
            struct stat named
            {
            };
            // stat follows a link, so in the link row the checked mode is the target's 0640;
            // masking with 07777 keeps the setuid, setgid and sticky bits, so they must be clear
            // too.
            ASSERT_EQ(stat(path.c_str(), &named), 0);
            EXPECT_EQ(named.st_mode & 07777, row.mode);
        } else {
            // In the refused rows nothing may appear at target.xml, so the dangling link was not
            // followed to create its target.
            EXPECT_FALSE(fs::exists(target));
        }
        // Nothing was left beside the path.
        const auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        // Only the path itself remains, plus target.xml in the link row, so no temporary was left
        // beside it.
        EXPECT_EQ(entries, 1 + (row.setup == Setup::LinkToFile ? 1 : 0));
    }
}

TEST_F(FilesTest, InPlaceWriteReportsAFailingWrite)
{
    const fs::path path = m_dir / "out.xml";
    std::ofstream(path) << "old";
    // A file size limit below the document makes the write itself fail (EFBIG instead of the
    // signal).
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that exceeding the limit fails the write call instead of ending the
    // test process; the old handler is kept for restoring.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit is lowered, to 10 bytes, so the 100-byte document cannot fit, and the
    // saved limits can be set back afterwards.
    limited.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string document(100, 'd');
    const bool written = WriteFileInPlaceOrCreate(path.string(), document.data(), document.size());
    // The error is taken right after the call, before the limit and handler are restored, and only
    // checked to be some failure.
    const uint32_t error = LastPlatformError();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(error, ERROR_SUCCESS);
}

// Returns the permission bits of the entry itself, not of a link target, or 0 when nothing is
// there.
mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(FilesTest, PrivateFileIsOwnerOnlyWhateverTheUmaskOrTheOldMode)
{
    // With a umask of 022 a plain 0666 creation would give 0644, so a 0600 result is set by the
    // function and not by the mask; the old mask is restored after the loop.
    const mode_t oldMask = umask(022);
    struct Row
    {
        const char* name;
        mode_t existingMode; // 0: no file before
        std::string data;
    };
    const Row rows[] = {
        {"new.xml", 0, "<PutReq/>"},
        {"was-0644.xml", 0644, "<PutReq/>"},
        {"was-0666.xml", 0666, "short"},
        {"empty.xml", 0644, ""},
    };
    for (const Row& row : rows) {
        const fs::path path = m_dir / row.name;
        // Existing files get content longer than the new data and a wider mode, so the checks show
        // truncation and the narrowed mode; the empty row must end as an empty file.
        if (row.existingMode != 0) {
            std::ofstream(path) << "an older and longer content";
            chmod(path.c_str(), row.existingMode);
        }
        EXPECT_TRUE(WritePrivateFile(path.string(), row.data.data(), row.data.size())) << row.name;
        EXPECT_EQ(ModeOf(path), 0600u) << row.name;
        EXPECT_EQ(ReadFile(path), row.data) << row.name;
    }
    umask(oldMask);

    // A link placed where the file goes is not followed.
    const fs::path target = m_dir / "target.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, m_dir / "link.xml");
    // The write through the link fails and the target keeps its content; an empty path fails as
    // well.
    EXPECT_FALSE(WritePrivateFile((m_dir / "link.xml").string(), "x", 1));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_FALSE(WritePrivateFile("", "x", 1));
}

TEST(TemporaryNames, SixLettersOrDigitsBetweenPrefixAndSuffix)
{
    struct Row
    {
        const char* name;
        bool ours;
    };
    // Only the first name matches: exactly six letters or digits right after the whole prefix,
    // leading and final dots included, with nothing after them when the suffix is empty; five or
    // seven characters, a hyphen, a trailing dot, a missing dot or another prefix all fail.
    const Row rows[] = {
        {".out.xml.aZ09bY", true},  {".out.xml.aZ09b", false},    {".out.xml.aZ09bY7", false},
        {".out.xml.aZ-9bY", false}, {".out.xml.aZ09bY.", false},  {"out.xml.aZ09bY", false},
        {".out.xmlXaZ09bY", false}, {".other.xml.aZ09bY", false}, {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsTemporaryName(row.name, ".out.xml.", ""), row.ours) << row.name;
    // With a non-empty suffix it must follow the six characters and end the name.
    EXPECT_TRUE(IsTemporaryName("raAbC123.tmp", "ra", ".tmp"));
    EXPECT_FALSE(IsTemporaryName("raAbC123.tmpx", "ra", ".tmp"));
}

/// Makes `path` look last written `age` ago (the link itself for a symbolic link).
void SetAge(const fs::path& path, std::chrono::seconds age)
{
    const auto when = std::chrono::system_clock::now() - age;
    // Access and modification times are both set to now minus age, cut to whole seconds;
    // AT_SYMLINK_NOFOLLOW changes a link's own times, not its target's.
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                               {std::chrono::system_clock::to_time_t(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A replacement removes what killed replacements of the same target left: hidden temporaries
// of this user older than an hour, nothing else.
TEST_F(FilesTest, AtomicReplaceSweepsOnlyOurStaleTemporariesOfTheSameTarget)
{
    using std::chrono::hours;
    using std::chrono::minutes;
    enum class Kind
    {
        File,
        Link,
        Directory
    };
    struct Row
    {
        const char* name;
        Kind kind;
        std::chrono::seconds age;
        uid_t owner; // 0: the test's own user
        bool removed;
    };
    const uid_t nobody = 65534;
    // Only the first two rows qualify: hidden names of .request.xml. plus six letters or digits,
    // regular files of this user, older than an hour; 50 minutes, a wrong count, an extra suffix,
    // no leading dot, another target, a link or a directory all keep their entries.
    std::vector<Row> rows = {
        {".request.xml.AbC123", Kind::File, hours(2), 0, true},
        {".request.xml.zz99ZZ", Kind::File, hours(300), 0, true},
        {".request.xml.Fresh1", Kind::File, minutes(50), 0, false},
        {".request.xml.AbC12", Kind::File, hours(2), 0, false},
        {".request.xml.AbC123.bak", Kind::File, hours(2), 0, false},
        {"request.xml.AbC123", Kind::File, hours(2), 0, false},
        {".other.xml.AbC123", Kind::File, hours(2), 0, false},
        {".request.xml.Link12", Kind::Link, hours(2), 0, false},
        {".request.xml.Dir123", Kind::Directory, hours(2), 0, false},
    };
    // Files of another user can only be made by root, which these tests run as in CI.
    if (geteuid() == 0)
        rows.push_back({".request.xml.Other1", Kind::File, hours(2), nobody, false});

    // The link target is aged like the rest and checked afterwards, so the sweep must not touch
    // what the matching link points to.
    const fs::path linkTarget = m_dir / "link-target";
    std::ofstream(linkTarget) << "x";
    for (const Row& row : rows) {
        const fs::path path = m_dir / row.name;
        if (row.kind == Kind::File)
            std::ofstream(path) << "revocation password";
        else if (row.kind == Kind::Link)
            fs::create_symlink(linkTarget, path);
        else
            fs::create_directory(path);
        if (row.owner != 0) {
            // lchown changes the entry's own owner and group, so this row tests ownership of the
            // name itself.
            ASSERT_EQ(lchown(path.c_str(), row.owner, row.owner), 0);
        }
        SetAge(path, row.age);
    }
    SetAge(linkTarget, hours(2));

    ASSERT_TRUE(ReplaceFileAtomically((m_dir / "request.xml").string(), "new", 3));
    for (const Row& row : rows)
        EXPECT_EQ(!fs::exists(fs::symlink_status(m_dir / row.name)), row.removed) << row.name;
    EXPECT_TRUE(fs::exists(linkTarget));
    EXPECT_EQ(ReadFile(m_dir / "request.xml"), "new");
}

TEST_F(FilesTest, StaleFilesAreLookedForInTheGivenDirectoryOnly)
{
    const fs::path sub = m_dir / "sub";
    fs::create_directory(sub);
    std::ofstream(sub / "old.tmp") << "x";
    std::ofstream(m_dir / "old.tmp") << "x";
    SetAge(sub / "old.tmp", std::chrono::hours(48));
    SetAge(m_dir / "old.tmp", std::chrono::hours(48));
    const auto isOld = [](std::string_view name) { return name == "old.tmp"; };
    // Both files are 48 hours old against a 24-hour cutoff, yet only the one directly in m_dir is
    // removed and counted, giving 1; a missing directory gives 0.
    EXPECT_EQ(RemoveStaleFiles(m_dir.string(), isOld,
                               std::chrono::system_clock::now() - std::chrono::hours(24)),
              1u);
    EXPECT_FALSE(fs::exists(m_dir / "old.tmp"));
    EXPECT_TRUE(fs::exists(sub / "old.tmp"));
    EXPECT_EQ(
        RemoveStaleFiles((m_dir / "missing").string(), isOld, std::chrono::system_clock::now()),
        0u);
}

} // namespace
