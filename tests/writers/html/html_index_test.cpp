/*
 * Tests the index writer: relative_url percent-encodes page paths for links, and write_html_index
 * places one JSON document listing every page between the index template's head and tail.
 */
#include "writers/html/html_index.h"

#include <gtest/gtest.h>

#include "support/support.h"
#include "writers/html/html_assets.h"

using namespace navdigest;

namespace {

TEST(HtmlIndex, LinksArePercentEncodedRelativeUrls)
{
    EXPECT_EQ(relative_url("drive.html"), "drive.html");
    EXPECT_EQ(relative_url("drive-[000100-000200]/drive-[000100-000200].html"),
              "drive-%5B000100-000200%5D/drive-%5B000100-000200%5D.html");
    // Each byte of the UTF-8 é is encoded on its own, and '%' itself becomes %25, while '/' and
    // '.' stay as they are.
    EXPECT_EQ(relative_url("a b#c?d%e\xC3\xA9.html"), "a%20b%23c%3Fd%25e%C3%A9.html");
}

TEST(HtmlIndex, WritesOneEntryPerPageBetweenTheTemplateHalves)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("index.html");
    const IndexEntry entries[] = {
        {"run 1.html", R"({"log":{"name":"run 1.qbp","title":""},"decimated":false})"},
        {"run2.html", R"({"log":{"name":"run2.qbp","title":"<b>"},"decimated":true})"},
    };
    ASSERT_EQ(write_html_index(path, entries), "");
    const std::string html = testsupport::read_file(path);
    // Each entry's JSON is spliced unchanged after a "page" field that holds its encoded URL, so
    // "run 1.html" becomes run%201.html.
    const std::string expected = std::string(html::index_head) +
                                 R"({"format":"navdigest-index","version":1,"generator":"navdigest 2.3.6","logs":[)"
                                 R"({"page":"run%201.html","log":{"name":"run 1.qbp","title":""},"decimated":false},)"
                                 R"({"page":"run2.html","log":{"name":"run2.qbp","title":"<b>"},"decimated":true}]})" +
                                 std::string(html::index_tail);
    EXPECT_EQ(html, expected);
}

}  // namespace
