#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "util/le.h"

using namespace navdigest;

namespace {

using Getter = uint64_t (*)(const uint8_t* buf, uint32_t len, uint32_t off);

// The bits of what a getter returns, zero-extended, so that every width and
// type compares the same way.
template <typename T, T (*Get)(const uint8_t*, uint32_t, uint32_t)>
uint64_t bits_of(const uint8_t* buf, uint32_t len, uint32_t off)
{
    const T v = Get(buf, len, off);
    if constexpr (sizeof(T) == 1) {
        uint8_t b;
        std::memcpy(&b, &v, 1);
        return b;
    } else if constexpr (sizeof(T) == 2) {
        uint16_t b;
        std::memcpy(&b, &v, 2);
        return b;
    } else if constexpr (sizeof(T) == 4) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    } else {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    }
}

// A field and what it reads as with k of its bytes inside the buffer, from
// none to all: the present low-order bytes, the missing high-order ones zero.
struct CutCase {
    const char* name;
    Getter get;
    std::vector<uint8_t> field;  // little-endian
    std::vector<uint64_t> expected;  // [k], as bits
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

const CutCase cut_cases[] = {
    {"u8", bits_of<uint8_t, le_u8>, {0xA5}, {0, 0xA5}},
    {"i8", bits_of<int8_t, le_i8>, {0xBA}, {0, 0xBA}},  // -70
    {"u16", bits_of<uint16_t, le_u16>, {0xFD, 0x08}, {0, 0xFD, 0x08FD}},
    // -300 cut to its low byte reads 212: the sign is in the missing byte.
    {"i16", bits_of<int16_t, le_i16>, {0xD4, 0xFE}, {0, 0xD4, 0xFED4}},
    {"u32", bits_of<uint32_t, le_u32>, {0xFF, 0x83, 0x0C, 0x24}, {0, 0xFF, 0x83FF, 0x0C83FF, 0x240C83FF}},
    {"i32", bits_of<int32_t, le_i32>, {0xC1, 0xBD, 0xF0, 0xFF}, {0, 0xC1, 0xBDC1, 0xF0BDC1, 0xFFF0BDC1}},  // -999999
    {"u64",
     bits_of<uint64_t, le_u64>,
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0, 0x01, 0x2301, 0x452301, 0x67452301, 0x8967452301, 0xAB8967452301, 0xCDAB8967452301, 0xEFCDAB8967452301}},
    // 0.1f: cut short, zero or a tiny positive value, never negative or NaN.
    {"f32", bits_of<float, le_f32>, {0xCD, 0xCC, 0xCC, 0x3D}, {0, 0xCD, 0xCCCD, 0xCCCCCD, 0x3DCCCCCD}},
    // -0.1
    {"f64",
     bits_of<double, le_f64>,
     {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF},
     {0, 0x9A, 0x999A, 0x99999A, 0x9999999A, 0x999999999A, 0x99999999999A, 0xB999999999999A, 0xBFB999999999999A}},
};

class LittleEndianCut : public ::testing::TestWithParam<CutCase> {};

// The field sits behind three other bytes in a heap block of exactly the
// bytes given, so a read past the end trips the address sanitizer.
TEST_P(LittleEndianCut, KeepsThePresentBytesAndZeroesTheMissingOnes)
{
    const CutCase& c = GetParam();
    constexpr uint32_t off = 3;
    ASSERT_EQ(c.expected.size(), c.field.size() + 1);
    for (uint32_t k = 0; k <= c.field.size(); ++k) {
        SCOPED_TRACE(k);
        const uint32_t len = off + k;
        std::unique_ptr<uint8_t[]> buf(new uint8_t[len]);
        std::memset(buf.get(), 0x77, off);
        std::memcpy(buf.get() + off, c.field.data(), k);
        EXPECT_EQ(c.get(buf.get(), len, off), c.expected[k]);
    }
}

TEST_P(LittleEndianCut, BytesBeyondTheFieldAreNotTaken)
{
    const CutCase& c = GetParam();
    std::vector<uint8_t> buf = c.field;
    buf.insert(buf.end(), 4, 0xEE);
    EXPECT_EQ(c.get(buf.data(), static_cast<uint32_t>(buf.size()), 0), c.expected.back());
}

TEST_P(LittleEndianCut, OffsetAtOrPastTheEndReadsZero)
{
    const CutCase& c = GetParam();
    const std::vector<uint8_t> buf = c.field;
    const uint32_t len = static_cast<uint32_t>(buf.size());
    for (const uint32_t off : {len, len + 1, len + 100, UINT32_MAX - 1, UINT32_MAX}) {
        SCOPED_TRACE(off);
        EXPECT_EQ(c.get(buf.data(), len, off), 0u);
    }
    EXPECT_EQ(c.get(nullptr, 0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, LittleEndianCut, ::testing::ValuesIn(cut_cases),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The values behind the bits of the table above.
TEST(LittleEndianCutValues, SignedAndFloatingPointFieldsCutShortAreNonNegative)
{
    const uint8_t minus_one[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(le_i16(minus_one, 1, 0), 255);
    EXPECT_EQ(le_i32(minus_one, 3, 0), 0xFFFFFF);
    EXPECT_EQ(le_i32(minus_one, 4, 0), -1);

    const uint8_t minus_tenth[] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF};
    EXPECT_EQ(le_f64(minus_tenth, 8, 0), -0.1);
    for (uint32_t k = 1; k < 8; ++k) {
        SCOPED_TRACE(k);
        const double v = le_f64(minus_tenth, k, 0);
        EXPECT_GT(v, 0.0);
        EXPECT_LT(v, 1e-300);  // a zero top byte leaves at most the lowest exponents
    }
    EXPECT_EQ(le_f64(minus_tenth, 0, 0), 0.0);
    EXPECT_FALSE(std::signbit(le_f64(minus_tenth, 0, 0)));

    const uint8_t tenth_f[] = {0xCD, 0xCC, 0xCC, 0x3D};
    EXPECT_EQ(le_f32(tenth_f, 4, 0), 0.1f);
    EXPECT_EQ(le_f32(tenth_f, 3, 0), 0xCCCCCD * 0x1p-149f);
}

}  // namespace
