#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <poll.h>
#include <unistd.h>

#include "frontend/cli.h"

using namespace navdigest;

namespace {

// Standard input comes from a pipe the test writes keys into.
class ProgressIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(fds_), 0);
        saved_stdin_ = dup(STDIN_FILENO);
        ASSERT_EQ(dup2(fds_[0], STDIN_FILENO), STDIN_FILENO);
        std::clearerr(stdin);
    }
    void TearDown() override
    {
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(fds_[0]);
        close(fds_[1]);
        std::clearerr(stdin);
    }
    void Type(const char* keys) { ASSERT_EQ(write(fds_[1], keys, 1), 1); }
    // Whether a key waits on standard input.
    static bool KeyWaiting()
    {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        return poll(&in, 1, 0) == 1 && (in.revents & POLLIN) != 0;
    }
    // Calls the indicator and returns what it printed.
    std::string Draw(double percent, uint8_t* result)
    {
        testing::internal::CaptureStdout();
        *result = progress_indicator(percent);
        return testing::internal::GetCapturedStdout();
    }
    int fds_[2] = {-1, -1};
    int saved_stdin_ = -1;
};

TEST_F(ProgressIndicatorTest, PercentageIsRoundedDownInFiveCharacters)
{
    const struct {
        double percent;
        const char* printed;
    } cases[] = {
        {0.0, "\b\b\b\b\b( 0%)"},
        {9.99, "\b\b\b\b\b( 9%)"},
        {42.5, "\b\b\b\b\b(42%)"},
        {99.99, "\b\b\b\b\b(99%)"},
        {100.0, "\b\b\b\b\b     \b\b\b\b\b"},
        {250.0, "\b\b\b\b\b     \b\b\b\b\b"},
    };
    for (const auto& c : cases) {
        uint8_t result = 9;
        EXPECT_EQ(Draw(c.percent, &result), c.printed) << c.percent;
        EXPECT_EQ(result, 0);
    }
}

// Standard input that is no terminal is never read: a loop that feeds the
// program's standard input from a list keeps every line of it.
TEST_F(ProgressIndicatorTest, KeysOnAPipeAreNeverRead)
{
    uint8_t result = 9;
    Type("\x1b");
    EXPECT_EQ(Draw(51.0, &result), "\b\b\b\b\b(51%)");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(KeyWaiting());  // the key is still there
}

}  // namespace
