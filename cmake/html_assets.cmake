# The HTML page and index templates, compiled into the program.
#
# The page's own files (src/writers/html/) and the charting library's dist files (node_modules/uplot,
# installed by `npm ci` at the version pinned in package.json) are inlined into two self-contained
# templates at build time, which then become std::string_view constants of a generated source. The
# program needs no file at run time. Both templates are also left in the build tree
# (html/navdigest-page.template.html, html/navdigest-index.template.html) for the browser tests.

set(NAVDIGEST_NODE_MODULES "${CMAKE_SOURCE_DIR}/node_modules"
    CACHE PATH "node_modules folder installed from package-lock.json (npm ci)")

set(html_dir ${CMAKE_SOURCE_DIR}/src/writers/html)
set(uplot_dir ${NAVDIGEST_NODE_MODULES}/uplot)

file(READ ${CMAKE_SOURCE_DIR}/package.json package_json)
string(JSON uplot_pinned GET "${package_json}" dependencies uplot)
if(NOT EXISTS ${uplot_dir}/package.json)
    message(FATAL_ERROR "The HTML page needs uPlot ${uplot_pinned} from npm, and ${uplot_dir} is missing. "
                        "Run `npm ci` in ${CMAKE_SOURCE_DIR} (or `bash tools/install-deps.sh`, which does it).")
endif()
file(READ ${uplot_dir}/package.json uplot_json)
string(JSON uplot_installed GET "${uplot_json}" version)
if(NOT uplot_installed STREQUAL uplot_pinned)
    message(FATAL_ERROR "node_modules holds uPlot ${uplot_installed}, package.json pins ${uplot_pinned}. "
                        "Run `npm ci` in ${CMAKE_SOURCE_DIR} (or `bash tools/install-deps.sh`).")
endif()
# package.json changes require a new check
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/package.json ${uplot_dir}/package.json)

set(html_out_dir ${CMAKE_BINARY_DIR}/html)
set(html_assets_cpp ${CMAKE_BINARY_DIR}/generated/navdigest_html_assets.cpp)
set(html_inputs
    ${html_dir}/common.js
    ${html_dir}/page.html ${html_dir}/page.js ${html_dir}/page.css
    ${html_dir}/index.html ${html_dir}/index.js ${html_dir}/index.css
    ${uplot_dir}/dist/uPlot.iife.min.js ${uplot_dir}/dist/uPlot.min.css ${uplot_dir}/LICENSE)

add_custom_command(
    OUTPUT ${html_assets_cpp} ${html_out_dir}/navdigest-page.template.html ${html_out_dir}/navdigest-index.template.html
    COMMAND ${CMAKE_COMMAND}
            -DHTML_DIR=${html_dir} -DUPLOT_DIR=${uplot_dir} -DUPLOT_VERSION=${uplot_installed}
            -DOUT_DIR=${html_out_dir} -DOUT_CPP=${html_assets_cpp}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_html_assets.cmake
    DEPENDS ${html_inputs} ${CMAKE_SOURCE_DIR}/cmake/embed_html_assets.cmake
    COMMENT "Embedding the HTML page templates (uPlot ${uplot_installed})"
    VERBATIM)

add_library(navdigest_html_assets STATIC ${html_assets_cpp} ${html_dir}/html_assets.h)
target_include_directories(navdigest_html_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
set(NAVDIGEST_HTML_TEMPLATE_DIR ${html_out_dir})
