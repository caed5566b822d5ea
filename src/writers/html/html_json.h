// JSON text for the HTML pages: compact, written into a string that goes to
// the page's file in large pieces (or stays a string: an entry of the batch's
// index), with the numbers of the page's long arrays formatted as the CSV
// files format them.
//
// The text sits inside an HTML <script> element, so no string may end it:
// "<", ">" and "&" are written as \u003c, \u003e and \u0026 (and the line
// separators U+2028, U+2029 escaped too). Otherwise strings are escaped as
// every JSON text of the program escapes them (util/json_text.h: bytes that
// are not UTF-8 as the Latin-1 characters they would be). Numbers that are
// not finite are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace navdigest {

class HtmlJsonWriter {
public:
    // Without a file, everything written stays in text().
    explicit HtmlJsonWriter(OutputFile* file = nullptr) : file_(file) {}

    HtmlJsonWriter& begin_object();
    HtmlJsonWriter& end_object();
    HtmlJsonWriter& begin_array();
    HtmlJsonWriter& end_array();
    // The key of the next value in an object.
    HtmlJsonWriter& key(std::string_view name);

    HtmlJsonWriter& null();
    HtmlJsonWriter& boolean(bool value);
    HtmlJsonWriter& u64(uint64_t value);
    // "%.*f"; null when not finite.
    HtmlJsonWriter& fixed(double value, int decimals);
    // The shortest text that reads back as the same double; null when not finite.
    HtmlJsonWriter& number(double value);
    // Milliseconds as seconds with three decimals.
    HtmlJsonWriter& millis(int64_t ms);
    // A quoted, escaped string of the bytes.
    HtmlJsonWriter& string(std::string_view bytes);

    // Hands what is written so far to the file.
    void flush();
    const std::string& text() const { return text_; }

private:
    static constexpr int MAX_DEPTH = 16;
    static constexpr size_t FLUSH_AT = 64 * 1024;

    // The comma before a value or key, unless it is the first of its parent.
    void separate();
    void value_done();

    OutputFile* file_;
    std::string text_;
    int depth_ = 0;
    bool first_[MAX_DEPTH] = {};
    bool after_key_ = false;
};

// The bytes as a JSON string's content (without the quotes), as HtmlJsonWriter writes them.
void append_json_escaped(std::string& out, std::string_view bytes);

}  // namespace navdigest
