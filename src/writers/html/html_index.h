// The index page of a batch ("index.html"): one row per log, linking its HTML
// page, with the page's headline figures, sortable by column. Written after
// the batch from what each page told it (PageHeadline), beside the pages.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/report.h"

namespace navdigest {

struct IndexEntry {
    std::string page;  // the page's path relative to the index
    std::string json;  // the page's headline figures (PageHeadline::json)
};

// The path as a relative URL: every byte but letters, digits, "-._~" and "/"
// percent-encoded.
std::string relative_url(std::string_view path);

// Writes the index at path, whole or not at all: under a temporary name,
// renamed over path once complete. Returns the failure as one line naming
// the file ("index.html: cannot write: No space left on device"), or an
// empty text.
std::string write_html_index(const std::string& path, std::span<const IndexEntry> entries);
// The same with the entries made one at a time by entry(i, out) for
// i < count, so that they are never all in memory; an entry that cannot be
// made (false) fails the index.
std::string write_html_index(const std::string& path, size_t count,
                             const std::function<bool(size_t, IndexEntry&)>& entry);

}  // namespace navdigest
