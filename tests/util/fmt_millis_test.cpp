/*
 * Compares fmt::millis, which writes into a range and returns the end of its text, with snprintf
 * of ms / 1000.0. The values are boundary values, 200000 seeded random values and every value
 * below 20000, at room sizes from ample down to none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "util/fmt.h"

using namespace navdigest;

// fmt::millis prints times of week from whole milliseconds without
// floating point; it must give what "%.3f" gives for ms / 1000.0, also where
// the text is cut short.

namespace {

std::string printf_millis(uint32_t ms, size_t room)
{
    char buf[32];
    // Size room + 1 leaves space for snprintf's terminator, so both sides keep the same room
    // characters; with room 0 only the terminator is written.
    std::snprintf(buf, room + 1, "%.3f", ms / 1000.0);
    return buf;
}

std::string fmt_millis(uint32_t ms, size_t room)
{
    char buf[32];
    char* const end = fmt::millis(buf, buf + room, ms);
    return std::string(buf, end);
}

TEST(FmtMillis, MatchesPrintfOverTheWholeRange)
{
    std::vector<uint32_t> values = {0, 1, 9, 10, 99, 100, 999, 1000, 1001, 59999, 604799999, 604800000,
                                    999999999, 1000000000, 4294967294u, 4294967295u};
    std::mt19937 rng(0x4D11);
    for (int i = 0; i < 200000; ++i) values.push_back(static_cast<uint32_t>(rng()));
    for (uint32_t ms = 0; ms < 20000; ++ms) values.push_back(ms);
    size_t mismatches = 0;
    for (const uint32_t ms : values) {
        // 11 is the length of the widest text, 4294967.295, so room 10 cuts its last digit.
        for (const size_t room : {size_t{24}, size_t{11}, size_t{10}, size_t{5}, size_t{1}, size_t{0}}) {
            if (fmt_millis(ms, room) != printf_millis(ms, room) && ++mismatches <= 10)
                ADD_FAILURE() << ms << " in " << room << " characters: \"" << fmt_millis(ms, room) << "\", expected \""
                              << printf_millis(ms, room) << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
