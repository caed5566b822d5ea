#include "protocol/msglog.h"

#include <cstring>

#include "protocol/catalog.h"
#include "protocol/parser.h"
#include "util/fmt.h"
#include "util/text.h"

namespace navdigest {

namespace {

constexpr char header_line[] = "Sender ID,Msg ID (dec),Msg ID (hex),Msg Name,Msg Length [B],TOW [s],Data\r\n";

constexpr char packet_error_prefix[] = "PACKET ERROR | Data (hex):";
constexpr char checksum_error_prefix[] = "CHECKSUM ERROR | Data (hex):";
constexpr char hex_digit[] = "0123456789ABCDEF";

// Sender, identifier twice, name and length: four numbers of at most 10
// characters and a catalogue name of at most 63 fit well within this.
constexpr uint32_t PREFIX_MAX = 160;

// The log has a line per message, the largest report by far: its buffer is
// larger than the others', and each line is assembled in place in it.
constexpr size_t BUFFER_SIZE = 256 * 1024;
constexpr size_t LOG_LINE_MAX = PREFIX_MAX + MSGLOG_TOW_MAX + 1 + MSGLOG_DATA_MAX + 2;

using Renderer = bool (*)(uint32_t type, const qbp::Record& record, MessageText& text);
constexpr Renderer renderers[] = {msglog_render_nav, msglog_render_track,
                                  msglog_render_status};

}  // namespace

MessageLog::MessageLog()
    : FileReport(BUFFER_SIZE),
      text_{TextBuilder(tow_, tow_ + MSGLOG_TOW_MAX), TextBuilder(data_, data_ + MSGLOG_DATA_MAX)}
{
}

void MessageLog::write_head()
{
    file_.write(header_line, sizeof header_line - 1);
}

// Where the next line starts, with room for the longest line.
char* MessageLog::line_start()
{
    return file_.reserve(LOG_LINE_MAX);
}

// Completes the line at line_start() behind its prefix of prefix_len characters.
void MessageLog::write_line(char* line, uint32_t prefix_len)
{
    char* p = line + prefix_len;
    std::memcpy(p, text_.tow.data(), text_.tow.size());
    p += text_.tow.size();
    *p++ = ',';
    std::memcpy(p, text_.data.data(), text_.data.size());
    p += text_.data.size();
    *p++ = '\r';
    *p++ = '\n';
    file_.commit(p);
}

// The head columns are the same for every message of a sender and type, so
// they are kept formatted in a small table, in the set of two that a hash of
// the two picks; a message whose set holds neither formats them again in the
// set's first place, and the pair there moves to the second.
const MessageLog::MessageHead& MessageLog::message_head(uint32_t sender, uint32_t id)
{
    // Fibonacci hashing: the top bits of the product.
    MessageHead* const set = &heads_[HEAD_WAYS * (((id ^ (sender << 16)) * 2654435761u) >> (32 - HEAD_SET_BITS))];
    for (uint32_t way = 0; way < HEAD_WAYS; ++way) {
        if (set[way].valid && set[way].sender == sender && set[way].id == id) return set[way];
    }
    for (uint32_t way = HEAD_WAYS - 1; way > 0; --way) set[way] = set[way - 1];
    MessageHead& head = set[0];
    TextBuilder t(head.text, head.text + sizeof head.text);
    t.u32(sender).chr(',').u32(id).text(",0x").hex(id, 4).chr(',').text(qbp::message_name(id)).chr(',');
    head.valid = true;
    head.sender = sender;
    head.id = id;
    head.len = static_cast<uint32_t>(t.size());
    return head;
}

// The Data text is the prefix, then " XX" per byte up to a limit that keeps
// the text within its maximum, then " ..." when bytes were left out.
void MessageLog::bad_data(uint32_t code, const uint8_t* bytes, uint32_t length)
{
    if (!file_.is_open()) return;
    text_.tow.clear();
    text_.data.clear();
    const char* prefix = "";
    if (code == qbp::PACKET_ERROR) prefix = packet_error_prefix;
    if (code == qbp::CHECKSUM_ERROR) prefix = checksum_error_prefix;

    const uint32_t prefix_len = static_cast<uint32_t>(std::strlen(prefix));
    const uint32_t limit = (MSGLOG_DATA_MAX + 1 - prefix_len) / 3 - 5;
    uint32_t n = length < limit ? length : limit;
    if (bytes == nullptr) n = 0;

    char* p = data_;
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
    text_.data.to(p);

    char* const line = line_start();
    TextBuilder prefix_text(line, line + PREFIX_MAX - 1);
    prefix_text.text(",,,Bad Data,").u32(length).chr(',');
    write_line(line, static_cast<uint32_t>(prefix_text.size()));
}

void MessageLog::message(uint32_t sender, uint32_t key, const qbp::Record& record, uint32_t length)
{
    if (!file_.is_open()) return;
    text_.tow.clear();
    text_.data.clear();
    const uint32_t id = key & 0x80FFFFFFu;
    if (qbp::has_record(record)) {
        for (const Renderer render : renderers) {
            if (render(id, record, text_)) break;
        }
    }
    // "%u,%u,0x%04X,%s,%u,": the head columns and the length.
    const MessageHead& head = message_head(sender, id);
    char* const line = line_start();
    std::memcpy(line, head.text, head.len);
    TextBuilder prefix(line + head.len, line + PREFIX_MAX - 1);
    prefix.u32(length).chr(',');
    write_line(line, static_cast<uint32_t>(head.len + prefix.size()));
}

}  // namespace navdigest
