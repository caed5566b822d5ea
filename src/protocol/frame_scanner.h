// Cuts a binary log into frames and runs of bad bytes. The scanner owns the
// read buffer: the caller reads the input into space(), tells how much came
// with add(), and takes the frames and bad data out one by one with next().
// Only the unparsed tail (shorter than one frame) is moved before each read.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/parser.h"

namespace navdigest {

struct ScanItem {
    enum class Kind {
        Frame,    // a frame with a good CRC
        BadData,  // bytes that form no frame: junk before a preamble, or the preamble of a bad frame
        Tail,     // what is left at the end of the input, too short to be a frame
    };
    Kind kind;
    uint32_t code;          // for bad data and the tail: the parser result
    const uint8_t* bytes;   // the whole frame, or the bad bytes
    uint32_t length;
    const uint8_t* msg;     // for a frame: its message part (type, sender, length, payload)
    uint32_t msg_len;       // L + 5
};

class FrameScanner {
public:
    static constexpr uint32_t BUFFER_SIZE = 16384;

    // Where the next read goes and how many bytes fit there; the unparsed
    // bytes are moved to the front first.
    std::span<uint8_t> space();
    // n bytes were read into space().
    void add(uint32_t n) { buffered_ += n; }
    uint32_t buffered() const { return buffered_ - pos_; }

    // The next frame or run of bad bytes among the buffered bytes; false
    // when the parser needs more of the input first.
    bool next(ScanItem& item);
    // At the end of the input: the rest of the buffered bytes. A stray
    // preamble whose length byte claims more than is left would swallow the
    // frames behind it into the tail, so the bytes up to the next good frame
    // are bad data and parsing goes on; what then remains is the tail.
    bool next_at_end(ScanItem& item);
    // After a stop: every buffered byte, unparsed, as the tail.
    bool take_tail(ScanItem& item);

private:
    uint8_t buffer_[BUFFER_SIZE];
    uint32_t buffered_ = 0;  // bytes in the buffer
    uint32_t pos_ = 0;       // start of the unparsed bytes
};

}  // namespace navdigest
