#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/plm.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

TEST(PlmDirCreate, CreatesAndAcceptsAnExistingDirectory)
{
    TempDir dir;
    const std::string path = dir.file("run-[000100-000200]/");
    EXPECT_EQ(GT_PLM_FS_DIR_Create(path.c_str()), 0u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(GT_PLM_FS_DIR_Create(path.c_str()), 0u);
}

TEST(PlmDirCreate, FailsWithoutParentOrOverAFile)
{
    TempDir dir;
    EXPECT_EQ(GT_PLM_FS_DIR_Create(dir.file("missing/child").c_str()), 1u);
    testsupport::write_file(dir.file("plain"), "x");
    EXPECT_EQ(GT_PLM_FS_DIR_Create(dir.file("plain").c_str()), 1u);
}

TEST(PlmFileDelete, RemovesAFileAndIgnoresAMissingOne)
{
    TempDir dir;
    const std::string path = dir.file("run.csv");
    testsupport::write_file(path, "data");
    EXPECT_EQ(GT_PLM_FS_FILE_Delete(path.c_str()), 0u);
    EXPECT_FALSE(testsupport::file_exists(path));
    EXPECT_EQ(GT_PLM_FS_FILE_Delete(path.c_str()), 0u);
}

// The progress is paced by it: milliseconds that pass while the process
// sleeps (a processor-time clock would stand still).
TEST(PlmTime, CountsMillisecondsOfWallTime)
{
    const uint64_t before = GT_PLM_OS_TimeFromStartMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t after = GT_PLM_OS_TimeFromStartMs();
    EXPECT_GE(after - before, 30u);
    EXPECT_LT(after - before, 30000u);
}

// Standard input is pointed at an empty pipe for the test, so that whatever
// the test runner gives as input cannot count as a key.
class PlmKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(fds_), 0);
        saved_stdin_ = dup(STDIN_FILENO);
        ASSERT_GE(saved_stdin_, 0);
        ASSERT_EQ(dup2(fds_[0], STDIN_FILENO), STDIN_FILENO);
    }
    void TearDown() override
    {
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(fds_[0]);
        close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
    int saved_stdin_ = -1;
};

TEST_F(PlmKeyboard, KbHitIsZeroWithoutAKeyAndOneWithOne)
{
    EXPECT_EQ(GT_PLM_OS_SYS_KbHit(), 0);
    ASSERT_EQ(write(fds_[1], "\x1b", 1), 1);
    EXPECT_EQ(GT_PLM_OS_SYS_KbHit(), 1);
}

TEST_F(PlmKeyboard, NoEchoOnAnInputThatIsNoTerminalIsHarmless)
{
    EXPECT_NE(GT_PLM_OS_SYS_KbNoEcho(1), 0);
    EXPECT_NE(GT_PLM_OS_SYS_KbNoEcho(0), 0);
    EXPECT_EQ(GT_PLM_OS_SYS_KbHit(), 0);
}

}  // namespace
