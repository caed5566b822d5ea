#include "util/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace navdigest;

namespace {

std::string quoted(std::string_view text)
{
    std::string out;
    // json_string appends to out, so starting from an empty string gives just the quoted text.
    json_string(out, text);
    return out;
}

// Every JSON output writes its strings this way; each case says what a reader
// gets back. Nothing of the bytes is lost and the text stays valid UTF-8.
TEST(JsonString, OneEscapingForEveryOutput)
{
    struct Case {
        const char* what;
        std::string_view in;
        const char* out;
    };
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain", "QX-2 rev C", R"("QX-2 rev C")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"control bytes, lower-case hex", std::string_view("\0\x01\t\n\r\x1B\x1f", 7),
         R"("\u0000\u0001\u0009\u000a\u000d\u001b\u001f")"},
        {"DEL escaped", "a\x7F" "b", R"("a\u007fb")"},
        {"UTF-8 kept", "K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x9B\xB0", "\"K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x9B\xB0\""},
        {"U+FFFE and U+FFFF kept", "\xEF\xBF\xBE\xEF\xBF\xBF", "\"\xEF\xBF\xBE\xEF\xBF\xBF\""},
        {"U+10FFFF kept", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"lone byte as Latin-1", "caf\xE9", R"("caf\u00e9")"},
        {"0xFF as Latin-1", "\xFF", R"("\u00ff")"},
        {"overlong", "\xC0\xAF", R"("\u00c0\u00af")"},
        {"surrogate", "\xED\xA0\x80", R"("\u00ed\u00a0\u0080")"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
        {"cut short at the end", "\xE2\x82", R"("\u00e2\u0082")"},
        {"lone continuation byte", "\x80x", R"("\u0080x")"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.what;
}

TEST(JsonString, EscapeIsTheContentWithoutQuotes)
{
    // Starting from "x" shows that json_escape appends after the existing content and adds no
    // quotes.
    std::string out = "x";
    json_escape(out, "a\"\xFF");
    EXPECT_EQ(out, R"(xa\"\u00ff)");
}

}  // namespace
