// Internal to the message log: the TOW and Data texts of one line and the
// renderers of the message families that fill them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/fmt.h"

constexpr uint32_t MSGLOG_TOW_MAX = 49;
constexpr uint32_t MSGLOG_DATA_MAX = 4999;

// Both texts are cut at their maximum, never overrun; the lengths exclude
// the terminator.
struct MsgText {
    char tow[MSGLOG_TOW_MAX + 1];
    uint32_t tow_len;
    char data[MSGLOG_DATA_MAX + 1];
    uint32_t data_len;
};

void GT_PROTO_QBP_CSV_TowMs(MsgText& text, uint32_t tow_ms);
void GT_PROTO_QBP_CSV_Tow(MsgText& text, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void GT_PROTO_QBP_CSV_Data(MsgText& text, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void GT_PROTO_QBP_CSV_DataStr(MsgText& text, const char* str);

// Appends typed pieces to the Data text, each piece the same characters as
// the printf conversion named beside it, cut at the text's maximum like
// GT_PROTO_QBP_CSV_Data. The message log renders a line per message, and the
// renderers of the messages that come every epoch build their text this way
// rather than have a format interpreted each time. Every piece updates the
// text, so it mixes with GT_PROTO_QBP_CSV_Data calls.
class MsgData {
public:
    explicit MsgData(MsgText& text) : text_(text) {}

    // "%s"
    MsgData& text(const char* s)
    {
        // Inlined, the length of a literal is known when compiled, and so is
        // the copy unless it has to be cut.
        const size_t room = MSGLOG_DATA_MAX - text_.data_len;
        const size_t n = std::strlen(s);
        std::memcpy(pos(), s, n <= room ? n : room);
        return commit(pos() + (n <= room ? n : room));
    }
    // "%c"
    MsgData& chr(char c) { return commit(GT_UTIL_FmtChar(pos(), end(), c)); }
    // "%u"
    MsgData& u32(uint32_t value) { return commit(GT_UTIL_FmtU32(pos(), end(), value)); }
    // "%d"
    MsgData& i32(int32_t value) { return commit(GT_UTIL_FmtI32(pos(), end(), value)); }
    // "%0<width>u"
    MsgData& u32_zero(uint32_t value, int width) { return commit(GT_UTIL_FmtU32Zero(pos(), end(), value, width)); }
    // "%.<decimals>f"
    MsgData& fixed(double value, int decimals) { return commit(GT_UTIL_FmtFixed(pos(), end(), value, decimals)); }
    // "%0<width>.<decimals>f"
    MsgData& fixed_zero(double value, int decimals, int width)
    {
        return commit(GT_UTIL_FmtFixedZero(pos(), end(), value, decimals, width));
    }

private:
    char* pos() const { return text_.data + text_.data_len; }
    char* end() const { return text_.data + MSGLOG_DATA_MAX; }
    MsgData& commit(char* p)
    {
        *p = '\0';
        text_.data_len = static_cast<uint32_t>(p - text_.data);
        return *this;
    }

    MsgText& text_;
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
bool GT_PROTO_QBP_CSV_RenderNav(uint32_t type, const void* record, MsgText& text);
bool GT_PROTO_QBP_CSV_RenderTrack(uint32_t type, const void* record, MsgText& text);
bool GT_PROTO_QBP_CSV_RenderStatus(uint32_t type, const void* record, MsgText& text);
