/*
 * Tests the platform helpers against the real file system and clock. Each directory case works
 * inside a fresh TempDir. make_directory and make_directories return 0 on success or an errno
 * value, which the cases compare with ENOENT and EEXIST.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "platform/plm.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

TEST(MakeDirectory, CreatesAndAcceptsAnExistingDirectory)
{
    TempDir dir;
    // The name holds brackets and ends in a slash. The call must accept both, and the repeat on
    // the last line shows that an existing directory gives 0, not EEXIST.
    const std::string path = dir.file("run-[000100-000200]/");
    EXPECT_EQ(os::make_directory(path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(os::make_directory(path.c_str()), 0);
}

TEST(MakeDirectory, FailsWithoutParentOrOverAFile)
{
    TempDir dir;
    EXPECT_EQ(os::make_directory(dir.file("missing/child").c_str()), ENOENT);
    testsupport::write_file(dir.file("plain"), "x");
    // A regular file at the path gives EEXIST, so only an existing directory counts as success.
    EXPECT_EQ(os::make_directory(dir.file("plain").c_str()), EEXIST);
}

TEST(MakeDirectories, CreatesTheMissingParents)
{
    TempDir dir;
    const std::string path = dir.file("a/b/c");
    EXPECT_EQ(os::make_directories(path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The progress is paced by it: milliseconds that pass while the process
// sleeps (a processor-time clock would stand still).
TEST(PlmTime, CountsMillisecondsOfWallTime)
{
    const uint64_t before = os::monotonic_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t after = os::monotonic_ms();
    EXPECT_GE(after - before, 30u);
    EXPECT_LT(after - before, 30000u);
}

}  // namespace
