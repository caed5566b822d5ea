#include <gtest/gtest.h>

#include <cstring>

#include "util/crc.h"

namespace {

const uint8_t check_input[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc16, CheckValueOfXmodem)
{
    EXPECT_EQ(GT_UTIL_Crc16(check_input, 9, 0), 0x31C3);
}

TEST(Crc16, ZeroLengthReturnsInitialValue)
{
    EXPECT_EQ(GT_UTIL_Crc16(check_input, 0, 0x1234), 0x1234);
    EXPECT_EQ(GT_UTIL_Crc16(check_input, 0, 0xABCD1234), 0x1234);  // low 16 bits count
}

TEST(Crc16, CanBeComputedInPieces)
{
    const uint16_t first = GT_UTIL_Crc16(check_input, 4, 0);
    EXPECT_EQ(GT_UTIL_Crc16(check_input + 4, 5, first), 0x31C3);
}

TEST(Crc24Q, CheckValue)
{
    EXPECT_EQ(GT_UTIL_Crc24Q(check_input, 9, 0), 0xCDE703u);
    EXPECT_EQ(GT_UTIL_Crc24Q(check_input, 0, 0x123456), 0x123456u);
}

}  // namespace
