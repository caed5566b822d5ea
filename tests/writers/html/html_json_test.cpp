#include "writers/html/html_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace navdigest;

namespace {

std::string escaped(std::string_view bytes)
{
    std::string out;
    append_json_escaped(out, bytes);
    return out;
}

// Nothing of a text from the log may end the <script> element that holds the data.
TEST(HtmlJson, StringsAreSafeInsideAScriptElement)
{
    struct Case {
        std::string_view in;
        const char* out;
    };
    const Case cases[] = {
        {"QX-2 rev C", "QX-2 rev C"},
        {"</script><!--", "\\u003c/script\\u003e\\u003c!--"},
        {"a&b", "a\\u0026b"},
        {"say \"hi\" \\ there", "say \\\"hi\\\" \\\\ there"},
        {"tab\tline\r\nend", "tab\\u0009line\\u000d\\u000aend"},
        {std::string_view("nul\0bell\x07", 9), "nul\\u0000bell\\u0007"},
        {"K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x9B\xB0", "K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x9B\xB0"},  // kept as UTF-8
        {"line\xE2\x80\xA8sep\xE2\x80\xA9", "line\\u2028sep\\u2029"},
    };
    for (const Case& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

// Receiver settings are bytes: what is not well-formed UTF-8 is read as Latin-1, byte by byte.
TEST(HtmlJson, BytesThatAreNotUtf8AreReadAsLatin1)
{
    struct Case {
        std::string_view in;
        const char* out;
    };
    const Case cases[] = {
        {"caf\xE9", "caf\\u00e9"},
        {"\xC0\xAF", "\\u00c0\\u00af"},                  // overlong
        {"\xED\xA0\x80", "\\u00ed\\u00a0\\u0080"},       // a surrogate
        {"\xE2\x82", "\\u00e2\\u0082"},                  // cut short at the end
        {"\x80<", "\\u0080\\u003c"},                     // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(escaped(c.in), c.out);
}

TEST(HtmlJson, WritesNestedValuesWithTheirCommas)
{
    HtmlJsonWriter w;
    w.begin_object();
    w.key("a").u64(18446744073709551615u);
    w.key("b").begin_array().fixed(-0.004, 2).fixed(2.675, 2).fixed(1.0 / 0.0, 1).null().end_array();
    w.key("c").begin_object().end_object();
    w.key("d").number(0.1).key("e").number(129).key("f").number(std::numeric_limits<double>::quiet_NaN());
    w.key("t").begin_array().millis(1734523182000).millis(-1500).millis(5).end_array();
    w.key("g").boolean(false).key("h").string("x");
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\"a\":18446744073709551615,\"b\":[-0.00,2.67,null,null],\"c\":{},\"d\":0.1,\"e\":129,\"f\":null,"
              "\"t\":[1734523182.000,-1.500,0.005],\"g\":false,\"h\":\"x\"}");
}

}  // namespace
