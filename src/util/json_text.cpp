/*
 * Writes JSON text into a caller's std::string. json_escape walks the bytes, copying printable
 * ASCII and each well-formed UTF-8 sequence whole and escaping the rest, and the number writers
 * use std::to_chars. JsonWriter appends through one reference to that string. It tracks only the
 * nesting depth and whether the open container has a member yet, which member and close use to
 * place commas, line ends and indentation.
 */
#include "util/json_text.h"

#include <charconv>
#include <cmath>

namespace navdigest {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void escape_code(std::string& out, uint32_t code)
{
    // Only the low byte of code is written, and every caller passes a single byte.
    out += "\\u00";
    out += hex_digits[(code >> 4) & 0xF];
    out += hex_digits[code & 0xF];
}

// The length of the UTF-8 sequence at text[i], 0 when it is none.
size_t utf8_length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms;
    // leads above 0xF4 would go beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    // A sequence cut off by the end of the text counts as none, so its bytes are escaped one by
    // one.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void json_escape(std::string& out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            escape_code(out, c);
        } else if (c >= 0x80) {
            const size_t length = utf8_length(text, i);
            // A byte that starts no sequence is escaped alone. The continuation bytes after it
            // cannot lead a sequence, so each is escaped on its own pass.
            if (length == 0) {
                escape_code(out, c);
            } else {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
}

void json_string(std::string& out, std::string_view text)
{
    out += '"';
    json_escape(out, text);
    out += '"';
}

void json_number(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

void json_number(std::string& out, uint64_t value)
{
    char text[24];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

void JsonWriter::member(std::string_view key)
{
    // At depth 0 the value is the top-level one, so it gets no comma or line break.
    if (depth_ > 0) {
        if (!first_) out_ += ',';
        out_ += '\n';
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    first_ = false;
    // An empty key writes a bare value, which is what array elements and the top level need.
    if (!key.empty()) {
        json_string(out_, key);
        out_ += ": ";
    }
}

void JsonWriter::close(char bracket)
{
    // depth_ drops first so the bracket lines up with its opener, and a container with no members
    // stays on one line as {} or []. The closed container then counts as a member of its parent.
    // Nothing checks which bracket is open, so the caller pairs begin and end calls. Example:
    // begin_object(), number("a", uint64_t{1}), end_object() writes {, then the line   "a": 1,
    // then } on its own line.
    --depth_;
    if (!first_) {
        out_ += '\n';
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    out_ += bracket;
    first_ = false;
}

JsonWriter& JsonWriter::begin_object(std::string_view key)
{
    member(key);
    out_ += '{';
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::begin_array(std::string_view key)
{
    member(key);
    out_ += '[';
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::end_object()
{
    close('}');
    return *this;
}

JsonWriter& JsonWriter::end_array()
{
    close(']');
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view key, std::string_view value)
{
    member(key);
    json_string(out_, value);
    return *this;
}

JsonWriter& JsonWriter::number(std::string_view key, double value)
{
    member(key);
    json_number(out_, value);
    return *this;
}

JsonWriter& JsonWriter::number(std::string_view key, uint64_t value)
{
    member(key);
    json_number(out_, value);
    return *this;
}

JsonWriter& JsonWriter::boolean(std::string_view key, bool value)
{
    member(key);
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null(std::string_view key)
{
    member(key);
    out_ += "null";
    return *this;
}

}  // namespace navdigest
