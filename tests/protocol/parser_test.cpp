#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/parser.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::frame;

constexpr uint32_t UNTOUCHED = 0xDEADBEEF;
constexpr int NO_FRAME = -1;

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct ParseOutcome {
    uint32_t result;
    uint32_t consumed;
    uint32_t msg_len;
    int frame_offset;  // where *frame points, relative to the range, or NO_FRAME
};

// Parses a copy held in a buffer of exactly the given size, so that any read
// past the end is caught by the address sanitizer.
ParseOutcome parse(const Bytes& bytes)
{
    const uint32_t len = static_cast<uint32_t>(bytes.size());
    std::unique_ptr<uint8_t[]> buf(new uint8_t[len ? len : 1]);
    if (len) std::memcpy(buf.get(), bytes.data(), len);
    uint32_t consumed = UNTOUCHED;
    uint32_t msg_len = UNTOUCHED;
    const uint8_t* frm = nullptr;
    const uint32_t result = qbp::parse_frame(buf.get(), len, &consumed, &frm, &msg_len);
    return {result, consumed, msg_len, frm ? static_cast<int>(frm - buf.get()) : NO_FRAME};
}

// Runs the parser over a whole stream the way the reader does, advancing by
// the consumed count, until it asks for more data.
std::vector<std::pair<uint32_t, uint32_t>> split(const Bytes& stream)
{
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    uint32_t pos = 0;
    for (;;) {
        const ParseOutcome o = parse(Bytes(stream.begin() + pos, stream.end()));
        if (o.result == qbp::NEED_MORE_DATA) break;
        steps.emplace_back(o.result, o.consumed);
        pos += o.consumed;
    }
    return steps;
}

// 0x55, type 0x0102, sender 0x1234, L = 0, CRC-16/XMODEM of 02 01 34 12 00.
const Bytes minimal_frame = {0x55, 0x02, 0x01, 0x34, 0x12, 0x00, 0x43, 0x4E};

Bytes flipped(Bytes b, size_t at)
{
    b[at] ^= 0x01;
    return b;
}

struct ParseCase {
    const char* name;
    Bytes bytes;
    ParseOutcome expected;
};

TEST(Parser, SingleCalls)
{
    const Bytes payload3 = {0x11, 0x55, 0x22};
    const Bytes frame3 = frame(0x0102, 0x1234, payload3);
    const Bytes frame255 = frame(0x0A00, 7, Bytes(255, 0xA5));
    const ParseCase cases[] = {
        {"empty range", {}, {qbp::NEED_MORE_DATA, UNTOUCHED, 0, NO_FRAME}},
        {"7 bytes of a complete header", Bytes(minimal_frame.begin(), minimal_frame.begin() + 7),
         {qbp::NEED_MORE_DATA, UNTOUCHED, 0, 1}},
        {"7 junk bytes", text("ABCDEFG"), {qbp::NEED_MORE_DATA, UNTOUCHED, 0, NO_FRAME}},
        {"minimal frame", minimal_frame, {0, 8, 5, 1}},
        {"frame followed by more bytes", cat(minimal_frame, text("XYZ")), {0, 8, 5, 1}},
        {"frame with payload", frame3, {0, 11, 8, 1}},
        {"largest frame", frame255, {0, 263, 260, 1}},
        {"junk AB before a frame", cat(text("AB"), minimal_frame), {qbp::PACKET_ERROR, 2, 0, NO_FRAME}},
        {"range without preamble", text("0123456789"), {qbp::PACKET_ERROR, 10, 0, NO_FRAME}},
        {"preamble as the last byte", cat(text("ABCDEFGH"), {0x55}), {qbp::PACKET_ERROR, 8, 0, NO_FRAME}},
        {"length byte claims more than given", {0x55, 0x02, 0x01, 0x34, 0x12, 0xFF, 0, 0, 0, 0},
         {qbp::NEED_MORE_DATA, UNTOUCHED, 0, 1}},
        {"frame one byte short", Bytes(frame3.begin(), frame3.end() - 1), {qbp::NEED_MORE_DATA, UNTOUCHED, 0, 1}},
        {"flipped payload byte", flipped(frame3, 6), {qbp::CHECKSUM_ERROR, 1, 0, 1}},
        {"flipped CRC byte", flipped(minimal_frame, 7), {qbp::CHECKSUM_ERROR, 1, 0, 1}},
        {"flipped type byte", flipped(minimal_frame, 1), {qbp::CHECKSUM_ERROR, 1, 0, 1}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseOutcome o = parse(c.bytes);
        EXPECT_EQ(o.result, c.expected.result);
        EXPECT_EQ(o.consumed, c.expected.consumed);
        EXPECT_EQ(o.msg_len, c.expected.msg_len);
        EXPECT_EQ(o.frame_offset, c.expected.frame_offset);
    }
}

TEST(Parser, HandsOnTheMessagePartInPlace)
{
    const Bytes payload = {1, 2, 3, 4, 5};
    const Bytes f = frame(0x0209, 0x0042, payload);
    uint32_t consumed = 0;
    uint32_t msg_len = 0;
    const uint8_t* msg = nullptr;
    ASSERT_EQ(qbp::parse_frame(f.data(), static_cast<uint32_t>(f.size()), &consumed, &msg, &msg_len), 0u);
    EXPECT_EQ(msg, f.data() + 1);
    EXPECT_EQ(Bytes(msg, msg + msg_len), testsupport::message_part(0x0209, 0x0042, payload));
}

TEST(Parser, StreamsOfFramesAndJunk)
{
    const Bytes good = frame(0x0208, 0x1234, {1, 2, 3});
    // The damaged frame holds a 0x55 in its payload at offset 7.
    const Bytes damaged = flipped(frame(0x0102, 0x1234, {0x11, 0x55, 0x22}), 6);
    ASSERT_EQ(damaged.size(), 11u);

    struct StreamCase {
        const char* name;
        Bytes stream;
        std::vector<std::pair<uint32_t, uint32_t>> steps;
    };
    const StreamCase cases[] = {
        {"junk AB, then a frame", cat(text("AB"), minimal_frame), {{qbp::PACKET_ERROR, 2}, {0, 8}}},
        {"frames back to back", cat(cat(minimal_frame, good), minimal_frame), {{0, 8}, {0, 11}, {0, 8}}},
        // After the checksum error only the preamble is dropped; the six
        // bytes before the inner 0x55 are reported as junk before that 0x55
        // is tried as a preamble (and fails), then the rest of the damaged
        // frame is junk up to the next good frame.
        {"damaged frame holding 0x55, then a frame", cat(damaged, minimal_frame),
         {{qbp::CHECKSUM_ERROR, 1}, {qbp::PACKET_ERROR, 6}, {qbp::CHECKSUM_ERROR, 1},
          {qbp::PACKET_ERROR, 3}, {0, 8}}},
        {"stray preamble before a frame", cat({0x55, 1, 2, 3, 4, 0, 9, 9}, good),
         {{qbp::CHECKSUM_ERROR, 1}, {qbp::PACKET_ERROR, 7}, {0, 11}}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.stream), c.steps);
    }
}

TEST(Parser, EveryTruncationOfAFrameNeedsMoreData)
{
    const Bytes f = frame(0x0209, 0x0042, Bytes(40, 0x55));
    for (size_t n = 0; n < f.size(); ++n) {
        SCOPED_TRACE(n);
        const ParseOutcome o = parse(Bytes(f.begin(), f.begin() + n));
        EXPECT_EQ(o.result, qbp::NEED_MORE_DATA);
        EXPECT_EQ(o.consumed, UNTOUCHED);
    }
}

TEST(Parser, NoSingleByteCorruptionIsAccepted)
{
    const Bytes f = frame(0x0209, 0x0042, {0x10, 0x20, 0x30, 0x55, 0x40, 0x50});
    for (size_t at = 1; at < f.size(); ++at) {
        for (uint32_t x = 1; x < 256; ++x) {
            Bytes bad = f;
            bad[at] ^= static_cast<uint8_t>(x);
            const ParseOutcome o = parse(bad);
            ASSERT_NE(o.result, 0u) << "byte " << at << " xor " << x;
            if (o.result == qbp::CHECKSUM_ERROR) {
                ASSERT_EQ(o.consumed, 1u);
            }
        }
    }
}

}  // namespace
