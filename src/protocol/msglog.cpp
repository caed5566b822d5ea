#include "protocol/msglog.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocol/catalog.h"
#include "protocol/msglog_render.h"
#include "protocol/parser.h"
#include "util/fmt.h"

namespace {

FILE* qbp_csv_file = nullptr;

constexpr char header_line[] = "Sender ID,Msg ID (dec),Msg ID (hex),Msg Name,Msg Length [B],TOW [s],Data\r\n";

constexpr char packet_error_prefix[] = "PACKET ERROR | Data (hex):";
constexpr char checksum_error_prefix[] = "CHECKSUM ERROR | Data (hex):";
constexpr char hex_digit[] = "0123456789ABCDEF";

// Sender, identifier twice, name and length: four numbers of at most 10
// characters and a catalogue name of at most 63 fit well within this.
constexpr uint32_t PREFIX_MAX = 160;

using Renderer = bool (*)(uint32_t type, const void* record, MsgText& text);
constexpr Renderer renderers[] = {GT_PROTO_QBP_CSV_RenderNav, GT_PROTO_QBP_CSV_RenderTrack,
                                  GT_PROTO_QBP_CSV_RenderStatus};

MsgText msg_text;

// The log has a line per message, the largest report by far. Its lines are
// assembled in place at the end of this block, which goes to the file in
// one write whenever the longest line might no longer fit behind them: a
// library call per line would cost more than the line's text.
constexpr size_t LINE_MAX = PREFIX_MAX + MSGLOG_TOW_MAX + 1 + MSGLOG_DATA_MAX + 2;
char out_block[256 * 1024];
size_t out_len = 0;

void flush_block()
{
    std::fwrite(out_block, 1, out_len, qbp_csv_file);
    out_len = 0;
}

// Where the next line starts, with room for the longest line.
char* line_start()
{
    if (sizeof out_block - out_len < LINE_MAX) flush_block();
    return out_block + out_len;
}

// Appends to a text of capacity cap (terminator included), cutting at the end.
void append_v(char* buf, uint32_t cap, uint32_t& len, const char* fmt, va_list args)
{
    char* const end = GT_UTIL_FmtV(buf + len, buf + cap - 1, fmt, args);
    *end = '\0';
    len = static_cast<uint32_t>(end - buf);
}

// Completes the line at line_start() behind its prefix of prefix_len characters.
void write_line(uint32_t prefix_len)
{
    char* const line = out_block + out_len;
    char* p = line + prefix_len;
    std::memcpy(p, msg_text.tow, msg_text.tow_len);
    p += msg_text.tow_len;
    *p++ = ',';
    std::memcpy(p, msg_text.data, msg_text.data_len);
    p += msg_text.data_len;
    *p++ = '\r';
    *p++ = '\n';
    out_len += static_cast<size_t>(p - line);
}

// Writes the columns before the TOW text at line_start(), cut to
// PREFIX_MAX - 1 characters; returns their length.
uint32_t line_prefix(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
uint32_t line_prefix(const char* fmt, ...)
{
    char* const line = line_start();
    va_list args;
    va_start(args, fmt);
    const char* const end = GT_UTIL_FmtV(line, line + PREFIX_MAX - 1, fmt, args);
    va_end(args);
    return static_cast<uint32_t>(end - line);
}

// The first four columns, "%u,%u,0x%04X,%s,": sender, identifier in decimal
// and hexadecimal, and name. They are the same for every message of a sender
// and type, so they are kept formatted in a small table, in the slot that a
// hash of the two picks; a message whose slot holds another pair formats
// them again and takes the slot over. Four numbers of at most 10 characters
// and a catalogue name of at most 63 fit.
struct MessageHead {
    bool valid;
    uint32_t sender;
    uint32_t id;
    uint32_t len;
    char text[112];
};
constexpr uint32_t HEAD_BITS = 6;
MessageHead heads[1u << HEAD_BITS];

const MessageHead& message_head(uint32_t sender, uint32_t id)
{
    // Fibonacci hashing: the top bits of the product.
    MessageHead& head = heads[((id ^ (sender << 16)) * 2654435761u) >> (32 - HEAD_BITS)];
    if (head.valid && head.sender == sender && head.id == id) return head;
    char* const end = head.text + sizeof head.text;
    char* p = GT_UTIL_FmtU32(head.text, end, sender);
    p = GT_UTIL_FmtChar(p, end, ',');
    p = GT_UTIL_FmtU32(p, end, id);
    p = GT_UTIL_FmtText(p, end, ",0x");
    p = GT_UTIL_FmtHex(p, end, id, 4);
    p = GT_UTIL_FmtChar(p, end, ',');
    p = GT_UTIL_FmtText(p, end, GT_PROTO_QBP_UTIL_GetMsgName(id));
    p = GT_UTIL_FmtChar(p, end, ',');
    head.valid = true;
    head.sender = sender;
    head.id = id;
    head.len = static_cast<uint32_t>(p - head.text);
    return head;
}

// "%u,%u,0x%04X,%s,%u,": the head columns and the length.
uint32_t message_prefix(uint32_t sender, uint32_t id, uint32_t length)
{
    const MessageHead& head = message_head(sender, id);
    char* const line = line_start();
    std::memcpy(line, head.text, head.len);
    char* const end = line + PREFIX_MAX - 1;
    char* p = GT_UTIL_FmtU32(line + head.len, end, length);
    p = GT_UTIL_FmtChar(p, end, ',');
    return static_cast<uint32_t>(p - line);
}

// The Data text is the prefix, then " XX" per byte up to a limit that keeps
// the text within its maximum, then " ..." when bytes were left out.
void bad_data_line(uint32_t code, const uint8_t* bytes, uint32_t length)
{
    const char* prefix = "";
    if (code == QBP_PARSER_PACKET_ERROR) prefix = packet_error_prefix;
    if (code == QBP_PARSER_CHECKSUM_ERROR) prefix = checksum_error_prefix;

    const uint32_t prefix_len = static_cast<uint32_t>(std::strlen(prefix));
    const uint32_t limit = (sizeof msg_text.data - prefix_len) / 3 - 5;
    uint32_t n = length < limit ? length : limit;
    if (bytes == nullptr) n = 0;

    char* p = msg_text.data;
    std::memcpy(p, prefix, prefix_len);
    p += prefix_len;
    for (uint32_t i = 0; i < n; ++i) {
        *p++ = ' ';
        *p++ = hex_digit[bytes[i] >> 4];
        *p++ = hex_digit[bytes[i] & 0x0F];
    }
    if (n < length) {
        std::memcpy(p, " ...", 4);
        p += 4;
    }
    msg_text.data_len = static_cast<uint32_t>(p - msg_text.data);

    write_line(line_prefix(",,,Bad Data,%u,", length));
}

void message_line(uint32_t sender, uint32_t key, const void* record, uint32_t length)
{
    const uint32_t id = key & 0x80FFFFFFu;
    if (record != nullptr) {
        for (const Renderer render : renderers) {
            if (render(id, record, msg_text)) break;
        }
    }
    write_line(message_prefix(sender, id, length));
}

}  // namespace

// "%.3f" of tow_ms / 1000.0.
void GT_PROTO_QBP_CSV_TowMs(MsgText& text, uint32_t tow_ms)
{
    char* const p = GT_UTIL_FmtMillis(text.tow + text.tow_len, text.tow + MSGLOG_TOW_MAX, tow_ms);
    *p = '\0';
    text.tow_len = static_cast<uint32_t>(p - text.tow);
}

void GT_PROTO_QBP_CSV_Tow(MsgText& text, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    append_v(text.tow, sizeof text.tow, text.tow_len, fmt, args);
    va_end(args);
}

void GT_PROTO_QBP_CSV_Data(MsgText& text, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    append_v(text.data, sizeof text.data, text.data_len, fmt, args);
    va_end(args);
}

void GT_PROTO_QBP_CSV_DataStr(MsgText& text, const char* str)
{
    const size_t room = sizeof text.data - 1 - text.data_len;
    const size_t n = strnlen(str, room);
    std::memcpy(text.data + text.data_len, str, n);
    text.data_len += static_cast<uint32_t>(n);
    text.data[text.data_len] = '\0';
}

void GT_PROTO_QBP_CSV_Printable(char* dst, size_t dst_size, const char* src, size_t src_max)
{
    if (dst_size == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < src_max && src[i] != '\0' && out + 1 < dst_size; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        if (c >= 0x20 && c <= 0x7E) dst[out++] = static_cast<char>(c);
    }
    dst[out] = '\0';
}

uint32_t GT_PROTO_QBP_CSV_Open(const char* path)
{
    std::setlocale(LC_NUMERIC, "C");
    GT_PROTO_QBP_CSV_Close();
    qbp_csv_file = std::fopen(path, "wb");
    if (qbp_csv_file == nullptr) return 1;
    out_len = 0;
    std::fwrite(header_line, 1, sizeof header_line - 1, qbp_csv_file);
    return 0;
}

uint32_t GT_PROTO_QBP_CSV_Line(uint32_t sender, uint32_t key, const void* data, uint32_t length)
{
    if (qbp_csv_file == nullptr) return 0;
    msg_text.tow_len = 0;
    msg_text.tow[0] = '\0';
    msg_text.data_len = 0;
    msg_text.data[0] = '\0';
    if (sender == QBP_ERROR_SENDER) {
        bad_data_line(key, static_cast<const uint8_t*>(data), length);
    } else {
        message_line(sender, key, data, length);
    }
    return 0;
}

uint32_t GT_PROTO_QBP_CSV_Close()
{
    if (qbp_csv_file == nullptr) return 1;
    flush_block();
    std::fclose(qbp_csv_file);
    qbp_csv_file = nullptr;
    return 0;
}
