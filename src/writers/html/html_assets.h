#pragma once
// The HTML page of one log and the index page of a batch, each one self-contained file: its style,
// its script and the uPlot charting library are inline, so the page works offline from a file:// URL.
// The templates are assembled from this folder and the uPlot version pinned in package.json when the
// program is built (cmake/html_assets.cmake); the constants below are defined in the generated
// source navdigest_html_assets.cpp of the build tree.
//
// A page is written as head, data, tail: the data is one JSON object as DATA.md in this folder
// describes it (format "navdigest-page" for a log, "navdigest-index" for the index), with every "<",
// ">" and "&" inside its strings written as \u003c, \u003e, \u0026 so that no text of the log can end
// the <script> element that holds it. In the template files the data's place is held by
// data_placeholder.
#include <string_view>

namespace navdigest::html {

inline constexpr std::string_view data_placeholder = "@@NAVDIGEST_DATA@@";

extern const std::string_view page_head;
extern const std::string_view page_tail;
extern const std::string_view index_head;
extern const std::string_view index_tail;
extern const std::string_view uplot_version;

}  // namespace navdigest::html
