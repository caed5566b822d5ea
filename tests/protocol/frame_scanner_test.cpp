/*
 * Tests FrameScanner by copying input into the span from space(), reporting its size with add(),
 * and draining items with next() and then next_at_end() or take_tail(). Each handed-out item is
 * copied into an Item, so whole scan results can be compared with one EXPECT_EQ. The cases cover
 * how frames, junk, checksum failures and tails are ordered, and that the size of each read never
 * changes the result. They also check that unparsed bytes move to the front of a buffer that never
 * grows.
 */
#include "protocol/frame_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::frame;
using testsupport::Payload;
using Bytes = std::vector<uint8_t>;

// What the scanner handed out, one entry per item: its kind, the parser
// result of bad data, and the bytes.
struct Item {
    ScanItem::Kind kind;
    uint32_t code;
    Bytes bytes;
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* os)
{
    // Indexed by the enum's value, so this order must match ScanItem::Kind.
    const char* kinds[] = {"Frame", "BadData", "Tail"};
    *os << kinds[static_cast<int>(item.kind)] << "/" << item.code << "/" << item.bytes.size() << " bytes";
}

Item frame_item(const Bytes& bytes)
{
    return {ScanItem::Kind::Frame, 0, bytes};
}

Item bad(uint32_t code, const Bytes& bytes)
{
    return {ScanItem::Kind::BadData, code, bytes};
}

Item tail(const Bytes& bytes)
{
    // The scanner reports a tail with PACKET_ERROR as its code.
    return {ScanItem::Kind::Tail, qbp::PACKET_ERROR, bytes};
}

Item take(const ScanItem& s)
{
    Item item{s.kind, s.code, Bytes(s.bytes, s.bytes + s.length)};
    if (s.kind == ScanItem::Kind::Frame) {
        // The message part is the frame without its preamble and CRC.
        EXPECT_EQ(s.msg, s.bytes + 1);
        // A frame is one preamble byte, the message, then two CRC bytes, so 3 bytes more than
        // msg_len.
        EXPECT_EQ(s.msg_len + 3, s.length);
    }
    return item;
}

// Reads the input through the scanner in reads of at most chunk bytes, as a
// conversion does, then takes what is left at the end.
std::vector<Item> scan(const Bytes& input, size_t chunk = FrameScanner::BUFFER_SIZE)
{
    FrameScanner scanner;
    std::vector<Item> items;
    ScanItem s;
    size_t pos = 0;
    while (pos < input.size()) {
        const std::span<uint8_t> space = scanner.space();
        // Each read is capped by chunk, the scanner's free space and the input still left; n must
        // stay above 0 or the loop would never end.
        const size_t n = std::min({chunk, space.size(), input.size() - pos});
        EXPECT_GT(n, 0u);
        std::memcpy(space.data(), input.data() + pos, n);
        scanner.add(static_cast<uint32_t>(n));
        pos += n;
        while (scanner.next(s)) items.push_back(take(s));
    }
    while (scanner.next_at_end(s)) items.push_back(take(s));
    // Once next_at_end() stops returning items, no input byte may be left in the buffer.
    EXPECT_EQ(scanner.buffered(), 0u);
    return items;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes beat = frame(0xFFFF, 1, Payload().u32(7));
const Bytes time_frame = frame(0x0102, 2, Payload().u16(2000).u32(1000).i32(0).u8(1));

TEST(FrameScanner, FramesJunkAndChecksumErrorsInInputOrder)
{
    Bytes broken = time_frame;
    // Flipping one bit inside the frame leaves its length intact but breaks the CRC.
    broken[7] ^= 0x01;
    const Bytes junk = {'a', 'b', 'c'};
    const std::vector<Item> items = scan(concat({junk, beat, broken, beat}));
    // After a checksum failure only the preamble byte is given up; the remaining bytes hold no new
    // frame start and come out as junk.
    const Bytes broken_rest(broken.begin() + 1, broken.end());
    EXPECT_EQ(items, (std::vector<Item>{bad(qbp::PACKET_ERROR, junk), frame_item(beat),
                                        bad(qbp::CHECKSUM_ERROR, {0x55}),
                                        bad(qbp::PACKET_ERROR, broken_rest), frame_item(beat)}));
}

TEST(FrameScanner, ReadSizeDoesNotSplitAFrame)
{
    const Bytes input = concat({beat, time_frame, beat});
    const std::vector<Item> whole = scan(input);
    // Chunks of 1, 2, 7, 8 and 13 bytes cut the frames at different offsets; items must come out
    // the same as with one full read.
    for (const size_t chunk : {1u, 2u, 7u, 8u, 13u}) {
        EXPECT_EQ(scan(input, chunk), whole) << chunk;
    }
    EXPECT_EQ(whole, (std::vector<Item>{frame_item(beat), frame_item(time_frame), frame_item(beat)}));
}

TEST(FrameScanner, StrayPreambleAtTheEndGivesBackTheFramesBehindIt)
{
    // A preamble whose length byte claims 255 bytes, with fewer behind it.
    const Bytes stray = {0x55, 0x02, 0x01, 0x34, 0x12, 0xFF};
    const Bytes short_tail = {0x55, 0x01};
    // The stray header waits for 255 bytes that never arrive; at the end it is reported as bad
    // data and scanning resumes behind it, while the 2-byte short_tail is too short for a header
    // and ends as a tail.
    const std::vector<Item> items = scan(concat({beat, stray, time_frame, beat, short_tail}));
    EXPECT_EQ(items, (std::vector<Item>{frame_item(beat), bad(qbp::PACKET_ERROR, stray), frame_item(time_frame),
                                        frame_item(beat), tail(short_tail)}));
}

TEST(FrameScanner, AfterAStopEveryBufferedByteIsTheTail)
{
    FrameScanner scanner;
    const Bytes input = concat({beat, {'x'}, beat});
    const std::span<uint8_t> space = scanner.space();
    ASSERT_GE(space.size(), input.size());
    std::memcpy(space.data(), input.data(), input.size());
    scanner.add(static_cast<uint32_t>(input.size()));
    ScanItem s;
    // take_tail() gives every buffered byte as one tail, valid frames included, and leaves the
    // buffer empty.
    ASSERT_TRUE(scanner.take_tail(s));
    EXPECT_EQ(take(s), tail(input));
    EXPECT_FALSE(scanner.take_tail(s));
    EXPECT_FALSE(scanner.next_at_end(s));
}

TEST(FrameScanner, UnparsedBytesMoveToTheFrontAndTheBufferNeverGrows)
{
    FrameScanner scanner;
    std::span<uint8_t> space = scanner.space();
    EXPECT_EQ(space.size(), FrameScanner::BUFFER_SIZE);
    // A whole buffer of junk and the first 5 bytes of a frame.
    Bytes input(FrameScanner::BUFFER_SIZE - 5, 'j');
    input.insert(input.end(), beat.begin(), beat.begin() + 5);
    std::memcpy(space.data(), input.data(), input.size());
    scanner.add(static_cast<uint32_t>(input.size()));
    ScanItem s;
    ASSERT_TRUE(scanner.next(s));
    EXPECT_EQ(take(s), bad(qbp::PACKET_ERROR, Bytes(input.begin(), input.end() - 5)));
    // The 5 kept bytes are compacted to the buffer's start, so free space shrinks by exactly 5 and
    // those bytes sit just before it.
    EXPECT_FALSE(scanner.next(s));  // a frame header needs more bytes
    space = scanner.space();
    EXPECT_EQ(space.size(), FrameScanner::BUFFER_SIZE - 5);
    EXPECT_EQ(Bytes(space.data() - 5, space.data()), Bytes(beat.begin(), beat.begin() + 5));
}

}  // namespace
