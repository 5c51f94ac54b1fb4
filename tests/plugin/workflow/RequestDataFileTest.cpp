// The request-data files of the runs: their names, and the removal of the ones that killed runs
// left behind (this user's only, a day old or more, our names only).
#include "plugin/workflow/RequestDataFile.h"
#include "platform/Encoding.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quendel;

namespace fs = std::filesystem;

namespace {

// The rows fix the accepted shapes by near misses: the part after "quendel-ra" passes with six
// characters and fails with five or seven or with an underscore, ".tmp" must be lower case and end
// the name, and the dotted form needs ".tmp." followed by six characters, failing with five.
TEST(RequestDataFileNames, OnlyNamesOurRunsMake)
{
    struct Row
    {
        const char* name;
        bool ours;
    };
    const Row rows[] = {
        {"quendel-raAbC123.tmp", true},
        {".quendel-raAbC123.tmp.x9Y8z7", true}, // an interrupted replacement of one
        {"quendel-raAbC12.tmp", false},
        {"quendel-raAbC1234.tmp", false},
        {"quendel-raAbC123.tmp.bak", false},
        {"quendel-raAb_123.tmp", false},
        {".quendel-raAbC123.tmp.x9Y8z", false},
        {".quendel-raAbC123.tmpXx9Y8z7", false},
        {"raAbC123.tmp", false}, // the name of the platform's own temporary files
        {"quendel-raAbC123.TMP", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsRequestDataFileName(row.name), row.ours) << row.name;
}

// Each test gets its own folder and points TMPDIR at it, so the code under test makes and removes
// files there and not in the shared temporary folder.
class StaleRequestData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before it runs, so no row writes into a folder that
        // does not exist.
        ASSERT_TRUE(m_temp.Valid());
        // The old TMPDIR is saved so that TearDown puts it back, or unsets it when there was none.
        const char* old = std::getenv("TMPDIR");
        m_oldTmpdir = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldTmpdir)
            setenv("TMPDIR", m_oldTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    testsupport::TempDir m_temp{"request-data"};
    // This reference points into m_temp, so m_temp must stay declared above it to be constructed
    // first.
    const fs::path& m_dir = m_temp.Path();
    std::optional<std::string> m_oldTmpdir;
};

TEST_F(StaleRequestData, OnlyThisUsersFilesOfADayOrMoreGo)
{
    using std::chrono::hours;
    struct Row
    {
        std::string name;
        hours age;
        bool otherUser;
        bool removed;
    };
    std::vector<Row> rows = {
        {"quendel-raAbC123.tmp", hours(25), false, true},
        {".quendel-raAbC123.tmp.x9Y8z7", hours(25), false, true},
        {"quendel-raOld999.tmp", hours(24 * 30), false, true},
        {"quendel-raFresh1.tmp", hours(23), false, false},
        {"raAbC123.tmp", hours(48), false, false},
        {"quendel-raAbC123.tmp.bak", hours(48), false, false},
        {"notes.txt", hours(48), false, false},
    };
    // Another user's file can only be made by root, as the tests run in CI.
    if (geteuid() == 0)
        rows.push_back({"quendel-raOther1.tmp", hours(48), true, false});
    for (const Row& row : rows) {
        const fs::path path = m_dir / row.name;
        std::ofstream(path) << "<Ostrel/>";
        // Only root may hand a file to another owner, which is why such rows are added only when
        // geteuid() is 0.
        if (row.otherUser) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        // Both the access and modification times are set to now minus the row's age, in whole
        // seconds. For example, 25 hours back is past a day and the file goes, while 23 hours back
        // stays.
        const auto when = std::chrono::system_clock::now() - row.age;
        const timespec times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                                   {std::chrono::system_clock::to_time_t(when), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // A fresh request-data file made now stays too.
    const std::string made = WideToMb(MakeRequestDataFile());
    ASSERT_EQ(fs::path(made).parent_path(), m_dir);
    EXPECT_TRUE(IsRequestDataFileName(fs::path(made).filename().string())) << made;

    // Only rows marked removed are counted; the fresh file and another user's file must not add to
    // the returned count.
    std::size_t expected = 0;
    for (const Row& row : rows)
        expected += row.removed ? 1 : 0;
    EXPECT_EQ(RemoveStaleRequestDataFiles(), expected);
    for (const Row& row : rows)
        EXPECT_EQ(fs::exists(m_dir / row.name), !row.removed) << row.name;
    EXPECT_TRUE(fs::exists(made));
}

} // namespace
