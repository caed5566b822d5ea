/*
 * Checks crc16 against the standard check value for the digits 1 to 9. It shows that a zero length
 * returns the initial value and that a CRC can be resumed from a partial result. It also compares
 * crc16 with a bit-at-a-time reference for every length up to 270 at eight start offsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "util/crc.h"

using namespace navdigest;

namespace {

const uint8_t check_input[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc16, CheckValueOfXmodem)
{
    EXPECT_EQ(crc16(check_input, 9, 0), 0x31C3);
}

TEST(Crc16, ZeroLengthReturnsInitialValue)
{
    EXPECT_EQ(crc16(check_input, 0, 0x1234), 0x1234);
    EXPECT_EQ(crc16(check_input, 0, 0xABCD1234), 0x1234);  // low 16 bits count
}

TEST(Crc16, CanBeComputedInPieces)
{
    const uint16_t first = crc16(check_input, 4, 0);
    EXPECT_EQ(crc16(check_input + 4, 5, first), 0x31C3);
}

// A byte at a time straight from the polynomial: the reference for every
// length, alignment and initial value of the table-driven computation.
uint16_t crc16_bitwise(const uint8_t* data, int32_t len, uint16_t crc)
{
    for (int32_t i = 0; i < len; ++i) {
        // Each byte enters the top of the register; each of the eight shifts that pushes out a set
        // top bit then applies the polynomial 0x1021.
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(Crc16, MatchesTheBitwiseDefinitionForEveryFrameLength)
{
    uint8_t data[300];
    uint32_t x = 0x12345678;
    for (uint8_t& b : data) {
        // A fixed linear congruential generator fills the input, so the data is the same on every
        // run; only its top byte is kept.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    for (int32_t offset = 0; offset < 8; ++offset) {
        for (int32_t len = 0; len + offset <= 270; ++len) {
            const uint16_t init = static_cast<uint16_t>(len * 0x9E37u + offset);
            ASSERT_EQ(crc16(data + offset, len, init), crc16_bitwise(data + offset, len, init))
                << "offset " << offset << " length " << len;
        }
    }
}

}  // namespace
