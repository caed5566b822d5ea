// Pieces of JSON text: strings, numbers in the shortest form that reads back
// as the same double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace navdigest {

// The one way every JSON output of the program writes a string, so that no
// byte of it is lost and the text stays valid UTF-8: quote and backslash
// escaped, control characters and DEL as \u00xx (lower-case hex), well-formed
// UTF-8 as it is (noncharacters such as U+FFFF included), and each byte that
// is no UTF-8 as the character U+0080..U+00FF it would be in Latin-1.
// json_escape writes the string's content, json_string adds the quotes.
void json_escape(std::string& out, std::string_view text);
void json_string(std::string& out, std::string_view text);
// Non-finite values have no JSON form: null.
void json_number(std::string& out, double value);
void json_number(std::string& out, uint64_t value);

// A JSON object or array written member by member, with the commas and a
// two-space indentation.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    JsonWriter& begin_object(std::string_view key = {});
    JsonWriter& begin_array(std::string_view key = {});
    JsonWriter& end_object();
    JsonWriter& end_array();
    JsonWriter& string(std::string_view key, std::string_view value);
    JsonWriter& number(std::string_view key, double value);
    JsonWriter& number(std::string_view key, uint64_t value);
    JsonWriter& number(std::string_view key, uint32_t value) { return number(key, uint64_t{value}); }
    JsonWriter& boolean(std::string_view key, bool value);
    JsonWriter& null(std::string_view key);

private:
    // The comma, the line end and the indentation before a member, and its key.
    void member(std::string_view key);
    void close(char bracket);

    std::string& out_;
    int depth_ = 0;
    bool first_ = true;
};

}  // namespace navdigest
