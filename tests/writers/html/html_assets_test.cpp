// The page templates compiled into the program are the ones the browser tests open, split at the one
// place where the writer puts the data: inside the JSON script element the page's code reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "writers/html/html_assets.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Template {
    const char* file;
    std::string_view head;
    std::string_view tail;
    std::string_view data_element;
};

const Template kTemplates[] = {
    {"navdigest-page.template.html", navdigest::html::page_head, navdigest::html::page_tail,
     R"(<script type="application/json" id="navdigest-data">)"},
    {"navdigest-index.template.html", navdigest::html::index_head, navdigest::html::index_tail,
     R"(<script type="application/json" id="navdigest-index">)"},
};

TEST(HtmlAssets, HeadPlaceholderAndTailAreTheBuiltTemplate) {
    for (const auto& t : kTemplates) {
        SCOPED_TRACE(t.file);
        const std::string built = read_file(std::string(NAVDIGEST_HTML_TEMPLATE_DIR) + "/" + t.file);
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(std::string(t.head) + std::string(navdigest::html::data_placeholder) + std::string(t.tail), built);
    }
}

TEST(HtmlAssets, DataGoesIntoTheJsonScriptElement) {
    for (const auto& t : kTemplates) {
        SCOPED_TRACE(t.file);
        EXPECT_TRUE(t.head.ends_with(t.data_element));
        EXPECT_TRUE(t.tail.starts_with("</script>"));
        EXPECT_EQ(t.head.find(navdigest::html::data_placeholder), std::string_view::npos);
        EXPECT_EQ(t.tail.find(navdigest::html::data_placeholder), std::string_view::npos);
        EXPECT_TRUE(t.head.starts_with("<!DOCTYPE html>"));
        EXPECT_TRUE(t.tail.ends_with("</html>\n"));
    }
}

TEST(HtmlAssets, PageCarriesTheChartingLibraryInline) {
    const std::string_view version = navdigest::html::uplot_version;
    ASSERT_FALSE(version.empty());
    const std::string page = std::string(navdigest::html::page_head) + std::string(navdigest::html::page_tail);
    EXPECT_NE(page.find("uPlot " + std::string(version)), std::string::npos);
    EXPECT_NE(page.find("var uPlot="), std::string::npos);
    // nothing is loaded from elsewhere: no external script, style sheet or image
    for (const char* reference : {"<script src", "<link", "@import", "<img"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
}

}  // namespace
