/*
 * Checks the base64 module's encode and decode against fixed pairs of bytes and text, against
 * characters outside the alphabet and against each failure case, then round-trips all 256 byte
 * values and compares the text with the support encoder. Each call takes a capacity in *size. On
 * success it returns 0 and leaves the written length there. On failure it returns 1 and leaves
 * both size and buffer untouched. Guard values placed after the exact capacity show that nothing
 * is written past the result and that no terminator is added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "util/base64.h"

using namespace navdigest;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters of s as bytes, with no terminator.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Fill values for output buffers: a guard still in place proves that position was not written.
constexpr char GUARD = '#';
constexpr uint8_t GUARD_BYTE = 0xEE;

struct Pair {
    Bytes raw;
    std::string text;
};

// Covers no padding, one and two padding characters, bytes with high bits set and zero bytes; each
// pair is checked in both directions.
const std::vector<Pair> pairs = {
    {{}, ""},
    {{0x61}, "YQ=="},
    {{0x61, 0x62}, "YWI="},
    {bytes_of("abc"), "YWJj"},
    {bytes_of("fooba"), "Zm9vYmE="},
    {bytes_of("foobar"), "Zm9vYmFy"},
    {{0xFF, 0xFE, 0xFD, 0xFC}, "//79/A=="},
    {{0x00, 0x00, 0x00}, "AAAA"},
};

TEST(Base64Encode, KnownValues)
{
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.text);
        std::string out(p.text.size() + 4, GUARD);
        uint32_t size = static_cast<uint32_t>(p.text.size());  // exact capacity
        ASSERT_EQ(base64::encode(p.raw.data(), static_cast<uint32_t>(p.raw.size()), out.data(), &size), 0u);
        EXPECT_EQ(size, p.text.size());
        EXPECT_EQ(out, p.text + std::string(4, GUARD));  // nothing written behind, no terminator
    }
}

TEST(Base64Encode, Failures)
{
    const Bytes abc = bytes_of("abc");
    std::string out(8, GUARD);
    // Capacity 3 is one short of the four characters "abc" encodes to, so the call fails without
    // writing.
    uint32_t size = 3;
    EXPECT_EQ(base64::encode(abc.data(), 3, out.data(), &size), 1u);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out, std::string(8, GUARD));

    size = 3;
    EXPECT_EQ(base64::encode(abc.data(), 1, out.data(), &size), 1u);  // "YQ==" needs 4

    size = 8;
    EXPECT_EQ(base64::encode(abc.data(), 3, nullptr, &size), 1u);

    // The encoded length of almost 4 GiB of input is beyond any 32-bit capacity.
    size = 0xFFFFFFFF;
    // The length must be rejected before any byte is read, since the buffer behind it holds only
    // three.
    EXPECT_EQ(base64::encode(abc.data(), 0xFFFFFFFE, out.data(), &size), 1u);
    EXPECT_EQ(out, std::string(8, GUARD));
}

TEST(Base64Decode, KnownValues)
{
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.text);
        Bytes out(p.raw.size() + 4, GUARD_BYTE);
        uint32_t size = static_cast<uint32_t>(p.raw.size());  // exact capacity
        ASSERT_EQ(base64::decode(p.text.data(), static_cast<uint32_t>(p.text.size()), out.data(), &size), 0u);
        EXPECT_EQ(size, p.raw.size());
        Bytes expected = p.raw;
        expected.resize(p.raw.size() + 4, GUARD_BYTE);
        EXPECT_EQ(out, expected);
    }
}

// Tracing the first case: Y=24, '!' counts as 0, J=9, j=35, giving 24<<2 = 0x60, then
// (0<<4)|(9>>2) = 0x02, then ((9&3)<<6)|35 = 0x63; decode reports success instead of rejecting
// such characters.
TEST(Base64Decode, CharactersOutsideTheAlphabetDecodeAsZero)
{
    const struct {
        std::string text;
        Bytes raw;
    } cases[] = {
        {"Y!Jj", {0x60, 0x02, 0x63}},
        {"\xC3WJj", {0x01, 0x62, 0x63}},  // a byte above 0x7F
        {"Y WJ", {0x60, 0x05, 0x89}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes out(3, GUARD_BYTE);
        uint32_t size = 3;
        ASSERT_EQ(base64::decode(c.text.data(), 4, out.data(), &size), 0u);
        EXPECT_EQ(size, 3u);
        EXPECT_EQ(out, c.raw);
    }
}

// Fails on a text length that is not a multiple of four, and on a capacity below the decoded
// length, which discounts padding: "YQ==" needs one byte, so capacity 0 fails.
TEST(Base64Decode, Failures)
{
    const struct {
        const char* name;
        std::string text;
        uint32_t capacity;
    } cases[] = {
        {"length 5", "YWJjY", 16},
        {"length 1", "Y", 16},
        {"capacity 2 for three bytes", "YWJj", 2},
        {"capacity 0 for one byte", "YQ==", 0},
        {"capacity 5 for six bytes", "Zm9vYmFy", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(16, GUARD_BYTE);
        uint32_t size = c.capacity;
        EXPECT_EQ(base64::decode(c.text.data(), static_cast<uint32_t>(c.text.size()), out.data(), &size), 1u);
        EXPECT_EQ(size, c.capacity);
        EXPECT_EQ(out, Bytes(16, GUARD_BYTE));
    }
    uint32_t size = 16;
    EXPECT_EQ(base64::decode("YWJj", 4, nullptr, &size), 1u);
}

TEST(Base64, RoundTripOfEveryByteValue)
{
    Bytes all(256);
    for (uint32_t i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // Lengths with remainders 0, 1 and 2 after division by three give no, two and one padding
    // characters; 344 is the encoded length of 256 bytes, 4 * 86.
    for (uint32_t n : {255u, 256u, 254u}) {
        SCOPED_TRACE(n);
        std::string text(344, GUARD);
        uint32_t text_size = static_cast<uint32_t>(text.size());
        ASSERT_EQ(base64::encode(all.data(), n, text.data(), &text_size), 0u);
        text.resize(text_size);
        EXPECT_EQ(text, testsupport::base64(Bytes(all.begin(), all.begin() + n)));

        Bytes back(n);
        uint32_t back_size = n;
        ASSERT_EQ(base64::decode(text.data(), text_size, back.data(), &back_size), 0u);
        EXPECT_EQ(back, Bytes(all.begin(), all.begin() + n));
    }
}

}  // namespace
