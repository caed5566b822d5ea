/*
 * Turns bytes into JSON string content that is safe inside an HTML script, and builds compact JSON
 * text through a streaming writer. Each value or key first calls separate, which adds a comma
 * unless it is the first member of its container (first_ per depth) or follows a key (after_key_).
 * Each finished value calls value_done, which hands text_ to the file once it reaches FLUSH_AT.
 * Callers must pair every begin with its end and call flush at the end, because up to FLUSH_AT
 * bytes may still be held.
 */
#include "writers/html_json.h"

#include <charconv>
#include <cmath>

#include "util/fmt.h"

namespace navdigest {

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_u_escape(std::string& out, uint32_t code)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(code >> shift) & 0xF];
}

bool continuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of s (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t utf8_length(std::string_view s)
{
    const auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t b = at(0);
    size_t n = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // The bounds on the second byte rule out overlong forms (E0, F0), UTF-16 surrogates (ED) and
    // code points above U+10FFFF (F4); C0, C1 and F5 to FF never start a sequence.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as invalid too.
    if (s.size() < n) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < n; ++i) {
        if (!continuation(at(i))) return 0;
    }
    return n;
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<':
            case '>':
            case '&': append_u_escape(out, b); break;
            default:
                if (b < 0x20) append_u_escape(out, b);
                else out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        const size_t n = utf8_length(bytes.substr(i));
        if (n == 0) {
            append_u_escape(out, 0xFFFD);
            ++i;
            continue;
        }
        // U+2028 and U+2029 end a line in older script parsers.
        if (n == 3 && b == 0xE2 && static_cast<uint8_t>(bytes[i + 1]) == 0x80 &&
            (static_cast<uint8_t>(bytes[i + 2]) & 0xFE) == 0xA8) {
            // E2 80 A8 maps to 0x2000 | 0x28 = U+2028, and E2 80 A9 maps to 0x2000 | 0x29 =
            // U+2029.
            append_u_escape(out, 0x2000u | (static_cast<uint8_t>(bytes[i + 2]) - 0x80u));
        } else {
            out.append(bytes.substr(i, n));
        }
        i += n;
    }
}

void JsonWriter::separate()
{
    // A value after a key follows its colon directly, with no comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0 || depth_ > MAX_DEPTH) return;
    if (!first_[depth_ - 1]) text_ += ',';
    first_[depth_ - 1] = false;
}

void JsonWriter::value_done()
{
    // Without a file, text_ keeps everything, and text() returns it.
    if (file_ != nullptr && text_.size() >= FLUSH_AT) flush();
}

void JsonWriter::flush()
{
    if (file_ == nullptr || text_.empty()) return;
    file_->write(text_);
    text_.clear();
}

JsonWriter& JsonWriter::begin_object()
{
    separate();
    text_ += '{';
    // The new container has no member yet, so its first value gets no comma.
    if (depth_ < MAX_DEPTH) first_[depth_] = true;
    ++depth_;
    return *this;
}

JsonWriter& JsonWriter::end_object()
{
    text_ += '}';
    --depth_;
    value_done();
    return *this;
}

JsonWriter& JsonWriter::begin_array()
{
    separate();
    text_ += '[';
    if (depth_ < MAX_DEPTH) first_[depth_] = true;
    ++depth_;
    return *this;
}

JsonWriter& JsonWriter::end_array()
{
    text_ += ']';
    --depth_;
    value_done();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    text_ += '"';
    append_json_escaped(text_, name);
    text_ += "\":";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    text_ += "null";
    value_done();
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    separate();
    text_ += value ? "true" : "false";
    value_done();
    return *this;
}

JsonWriter& JsonWriter::u64(uint64_t value)
{
    separate();
    char buf[24];
    text_.append(buf, GT_UTIL_FmtU64(buf, buf + sizeof buf, value));
    value_done();
    return *this;
}

JsonWriter& JsonWriter::fixed(double value, int decimals)
{
    if (!std::isfinite(value)) return null();
    separate();
    // A double has at most 309 integer digits.
    char buf[400];
    text_.append(buf, GT_UTIL_FmtFixed(buf, buf + sizeof buf, value, decimals));
    value_done();
    return *this;
}

JsonWriter& JsonWriter::number(double value)
{
    if (!std::isfinite(value)) return null();
    separate();
    char buf[32];
    // to_chars without a format gives the shortest text that parses back to the same double; 32
    // bytes hold its longest form.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    text_.append(buf, r.ptr);
    value_done();
    return *this;
}

JsonWriter& JsonWriter::millis(int64_t ms)
{
    separate();
    uint64_t magnitude = static_cast<uint64_t>(ms);
    if (ms < 0) {
        text_ += '-';
        // Negating in unsigned arithmetic gives even the most negative int64_t a magnitude: -1500
        // gives -1.500 and 42 gives 0.042.
        magnitude = 0 - magnitude;
    }
    char buf[24];
    text_.append(buf, GT_UTIL_FmtU64(buf, buf + sizeof buf, magnitude / 1000));
    text_ += '.';
    const uint32_t milli = static_cast<uint32_t>(magnitude % 1000);
    text_.append(buf, GT_UTIL_FmtU32Zero(buf, buf + sizeof buf, milli, 3));
    value_done();
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view bytes)
{
    separate();
    text_ += '"';
    append_json_escaped(text_, bytes);
    text_ += '"';
    value_done();
    return *this;
}

}  // namespace navdigest
