// Internal to the message log: the TOW and Data texts of one line and the
// renderers of the message families that fill them.
#pragma once

#include <cstddef>
#include <cstdint>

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
