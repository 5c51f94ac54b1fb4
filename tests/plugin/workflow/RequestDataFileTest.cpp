// The request-data files of the runs: their names, the owner that holds and removes one, and the
// removal of the ones that killed runs left behind (this user's only, those no live run holds,
// whatever their age, our names only).
#include "plugin/workflow/RequestDataFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quendel;

namespace fs = std::filesystem;

namespace {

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
        {"quendel-raAbC123.lock", true},        // the lock file that holds it
        {"quendel-raAbC123.lock.x9Y8z7", false},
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

class StaleRequestData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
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
    const fs::path& m_dir = m_temp.Path();
    std::optional<std::string> m_oldTmpdir;
};

void SetAge(const fs::path& path, std::chrono::hours age)
{
    const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whether a file stays is decided by its run's lock alone: a live run's file two days old stays,
// a killed run's file goes however new it is.
TEST_F(StaleRequestData, FilesNoLiveRunHoldsGoWhateverTheirAge)
{
    using std::chrono::hours;
    const TLockedTempFile live(REQUEST_DATA_PREFIX, REQUEST_DATA_SUFFIX);
    ASSERT_FALSE(live.Path().empty());
    const fs::path liveData = live.Path();
    const std::string liveStem = liveData.stem().string();
    struct Row
    {
        std::string name;
        hours age;
        bool otherUser;
        bool removed;
    };
    std::vector<Row> rows = {
        {"quendel-raAbC123.tmp", hours(0), false, true},  // killed run, its lock file left
        {"quendel-raAbC123.lock", hours(0), false, true}, // and that lock file, held by nobody
        {"quendel-raOld999.tmp", hours(24 * 30), false, true}, // no lock file at all
        {".quendel-raAbC123.tmp.x9Y8z7", hours(48), false, true},
        {"." + liveData.filename().string() + ".x9Y8z7", hours(48), false, false},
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
        if (row.otherUser) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        SetAge(path, row.age);
    }
    SetAge(liveData, hours(48));
    SetAge(m_dir / (liveStem + ".lock"), hours(48));

    std::size_t expected = 0;
    for (const Row& row : rows)
        expected += row.removed ? 1 : 0;
    EXPECT_EQ(RemoveStaleRequestDataFiles(), expected);
    for (const Row& row : rows)
        EXPECT_EQ(fs::exists(m_dir / row.name), !row.removed) << row.name;
    EXPECT_TRUE(fs::exists(liveData));
    EXPECT_TRUE(fs::exists(m_dir / (liveStem + ".lock")));
}

// A host that is killed cannot remove its run's file; its lock ends with the process, and the
// next start removes the file.
TEST_F(StaleRequestData, AKilledRunsFileGoesAtTheNextStart)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // Never destroyed: the process ends as a killed one does.
        auto* run = new TLockedTempFile(REQUEST_DATA_PREFIX, REQUEST_DATA_SUFFIX);
        const std::string path = run->Path() + "\n";
        (void)!write(pipeFds[1], path.data(), path.size());
        pause();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string path;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        path += c;
    close(pipeFds[0]);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(RemoveStaleRequestDataFiles(), 0u); // the run is live
    EXPECT_TRUE(fs::exists(path));

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(RemoveStaleRequestDataFiles(), 2u); // the data file and its lock file
    EXPECT_TRUE(fs::is_empty(m_dir));
}

// The owner makes a private, empty file and removes it with its lock file on every way out.
TEST_F(StaleRequestData, TheOwnerRemovesItsFilesOnEveryWayOut)
{
    std::string path;
    try {
        const TLockedTempFile run(REQUEST_DATA_PREFIX, REQUEST_DATA_SUFFIX);
        path = run.Path();
        ASSERT_EQ(fs::path(path).parent_path(), m_dir);
        EXPECT_TRUE(IsRequestDataFileName(fs::path(path).filename().string())) << path;
        struct stat info
        {
        };
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_size, 0);
        // Another program replaces the file rather than writing into it: the run still holds it.
        const fs::path replacement = m_dir / "replacement";
        std::ofstream(replacement) << "<Ostrel/>";
        fs::rename(replacement, path);
        EXPECT_EQ(RemoveStaleRequestDataFiles(), 0u);
        EXPECT_TRUE(fs::exists(path));
        throw std::runtime_error("the run failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_empty(m_dir));
}

} // namespace
