/*
 * Builds the JSON text of the HTML page. append_json_escaped adds escapes on top of json_escape's,
 * and HtmlJsonWriter assembles values in text_. Commas are placed through a first flag per depth,
 * and text_ goes to the file once it reaches FLUSH_AT after a completed value. Callers must follow
 * JSON's shape: a key before each member's value, and matched begin and end calls.
 */
#include "writers/html/html_json.h"

#include <cmath>

#include "util/fmt.h"
#include "util/json_text.h"

namespace navdigest {

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_u_escape(std::string& out, uint32_t code)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(code >> shift) & 0xF];
}

}  // namespace

// As every JSON text of the program escapes strings (util/json_text.h), then
// what could end the <script> element or a line of an older script parser.
void append_json_escaped(std::string& out, std::string_view bytes)
{
    // Escaping goes into a scratch string first, so the second pass sees json_escape's output and
    // rewrites only what that left as raw bytes.
    std::string inner;
    json_escape(inner, bytes);
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '<' || c == '>' || c == '&') {
            append_u_escape(out, static_cast<uint8_t>(c));
        } else if (inner.compare(i, 3, "\xE2\x80\xA8") == 0 || inner.compare(i, 3, "\xE2\x80\xA9") == 0) {
            append_u_escape(out, 0x2000u | (static_cast<uint8_t>(inner[i + 2]) - 0x80u));
            i += 2;
        } else {
            out += c;
        }
    }
}

void HtmlJsonWriter::separate()
{
    // The value right after a key takes no comma, because the key has already placed one if it was
    // needed.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // At the top level, and deeper than first_ can track, no comma is written.
    if (depth_ == 0 || depth_ > MAX_DEPTH) return;
    if (!first_[depth_ - 1]) text_ += ',';
    first_[depth_ - 1] = false;
}

void HtmlJsonWriter::value_done()
{
    // Only completed values trigger a flush, so text opened by begin_object or key stays in text_
    // until a value ends.
    if (file_ != nullptr && text_.size() >= FLUSH_AT) flush();
}

void HtmlJsonWriter::flush()
{
    // Without a file, the text stays in text_.
    if (file_ == nullptr || text_.empty()) return;
    file_->write(text_);
    text_.clear();
}

HtmlJsonWriter& HtmlJsonWriter::begin_object()
{
    separate();
    text_ += '{';
    if (depth_ < MAX_DEPTH) first_[depth_] = true;
    ++depth_;
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::end_object()
{
    text_ += '}';
    --depth_;
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::begin_array()
{
    separate();
    text_ += '[';
    if (depth_ < MAX_DEPTH) first_[depth_] = true;
    ++depth_;
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::end_array()
{
    text_ += ']';
    --depth_;
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::key(std::string_view name)
{
    separate();
    text_ += '"';
    append_json_escaped(text_, name);
    text_ += "\":";
    after_key_ = true;
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::null()
{
    separate();
    text_ += "null";
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::boolean(bool value)
{
    separate();
    text_ += value ? "true" : "false";
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::u64(uint64_t value)
{
    separate();
    char buf[24];
    text_.append(buf, fmt::u64(buf, buf + sizeof buf, value));
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::fixed(double value, int decimals)
{
    // A non-finite number becomes null, since JSON has no NaN or infinity.
    if (!std::isfinite(value)) return null();
    separate();
    // A double has at most 309 integer digits.
    char buf[400];
    text_.append(buf, fmt::fixed(buf, buf + sizeof buf, value, decimals));
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::number(double value)
{
    separate();
    json_number(text_, value);
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::millis(int64_t ms)
{
    separate();
    uint64_t magnitude = static_cast<uint64_t>(ms);
    if (ms < 0) {
        text_ += '-';
        // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude is 2^63.
        magnitude = 0 - magnitude;
    }
    char buf[24];
    // Example: -1500 ms gives -1.500, and 42 ms gives 0.042, with the thousandths zero-padded to
    // three digits.
    text_.append(buf, fmt::u64(buf, buf + sizeof buf, magnitude / 1000));
    text_ += '.';
    const uint32_t milli = static_cast<uint32_t>(magnitude % 1000);
    text_.append(buf, fmt::u32_zero(buf, buf + sizeof buf, milli, 3));
    value_done();
    return *this;
}

HtmlJsonWriter& HtmlJsonWriter::string(std::string_view bytes)
{
    separate();
    text_ += '"';
    append_json_escaped(text_, bytes);
    text_ += '"';
    value_done();
    return *this;
}

}  // namespace navdigest
