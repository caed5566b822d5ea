// Internal to the message log: the TOW and Data texts of one line and the
// renderers of the message families that fill them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/qbp_records.h"
#include "util/text_builder.h"

namespace navdigest {

constexpr uint32_t MSGLOG_TOW_MAX = 49;
constexpr uint32_t MSGLOG_DATA_MAX = 4999;

// The TOW and Data columns of a line, each built in its own text and cut at
// its maximum (MSGLOG_TOW_MAX, MSGLOG_DATA_MAX characters), never overrun.
class MessageText {
public:
    MessageText(TextBuilder tow_text, TextBuilder data_text) : tow(tow_text), data(data_text) {}

    TextBuilder tow;
    TextBuilder data;

    // "%.3f" of ms / 1000 into tow. The messages of an epoch share their
    // time, so the text of the last one is kept and copied.
    void tow_millis(uint32_t ms)
    {
        if (ms != last_tow_ms_ || last_tow_length_ == 0) {
            TextBuilder text(last_tow_text_, last_tow_text_ + sizeof last_tow_text_);
            text.millis(ms);
            last_tow_ms_ = ms;
            last_tow_length_ = static_cast<uint8_t>(text.size());
        }
        if (tow.end() - tow.pos() < static_cast<ptrdiff_t>(sizeof last_tow_text_)) {
            tow.text({last_tow_text_, last_tow_length_});
            return;
        }
        std::memcpy(tow.pos(), last_tow_text_, sizeof last_tow_text_);
        tow.to(tow.pos() + last_tow_length_);
    }

private:
    uint32_t last_tow_ms_ = 0;
    uint8_t last_tow_length_ = 0;
    // "%.3f" of a 32-bit count of milliseconds has at most eleven characters.
    char last_tow_text_[16] = {};
};

// The decoder's record for the message type being rendered.
template <typename R>
const R& msglog_record(const qbp::Record& record)
{
    return std::get<R>(record);
}

// Each renderer fills the texts for the message types of its family and
// returns false for any other type. record is the decoded record.
bool msglog_render_nav(uint32_t type, const qbp::Record& record, MessageText& text);
bool msglog_render_track(uint32_t type, const qbp::Record& record, MessageText& text);
bool msglog_render_status(uint32_t type, const qbp::Record& record, MessageText& text);

}  // namespace navdigest
