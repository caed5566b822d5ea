// Internal to the message log: the TOW and Data texts of one line and the
// renderers of the message families that fill them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/text_builder.h"

namespace navdigest {

constexpr uint32_t MSGLOG_TOW_MAX = 49;
constexpr uint32_t MSGLOG_DATA_MAX = 4999;

// The TOW and Data columns of a line, each built in its own text and cut at
// its maximum (MSGLOG_TOW_MAX, MSGLOG_DATA_MAX characters), never overrun.
struct MessageText {
    TextBuilder tow;
    TextBuilder data;
};

// Copies the printable characters (0x20..0x7E) of src, up to its NUL or
// src_max bytes, into dst; a CR or LF from the receiver must not split a line.
void GT_PROTO_QBP_CSV_Printable(char* dst, size_t dst_size, const char* src, size_t src_max);

// The decoder's record for the message type being rendered.
template <typename Record>
const Record& msglog_record(const void* record)
{
    return *static_cast<const Record*>(record);
}

// Each renderer fills the texts for the message types of its family and
// returns false for any other type. record is the decoded record.
bool GT_PROTO_QBP_CSV_RenderNav(uint32_t type, const void* record, MessageText& text);
bool GT_PROTO_QBP_CSV_RenderTrack(uint32_t type, const void* record, MessageText& text);
bool GT_PROTO_QBP_CSV_RenderStatus(uint32_t type, const void* record, MessageText& text);

}  // namespace navdigest
