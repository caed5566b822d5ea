/*
 * Writes the batch's HTML index as one file: the head asset, then one JSON object whose logs array
 * links each page and merges in that page's own headline object, then the tail asset. Returns an
 * empty string on success and the file's failure text otherwise.
 */
#include "writers/html_index.h"

#include "platform/output_file.h"
#include "util/version.h"
#include "writers/html/html_assets.h"
#include "writers/html_json.h"

namespace navdigest {

std::string relative_url(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        // Unreserved URL characters and the path separator pass unchanged; any other byte,
        // including each byte of a UTF-8 sequence, becomes %XX, so a space becomes %20.
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += hex[b >> 4];
            url += hex[b & 0xF];
        }
    }
    return url;
}

std::string write_html_index(const std::string& path, std::span<const IndexEntry> entries)
{
    OutputFile file;
    if (!file.create(path.c_str())) return file.failure();
    file.write(html::index_head);
    std::string json = "{\"format\":\"navdigest-index\",\"version\":1,\"generator\":\"";
    append_json_escaped(json, PROGRAM_NAME);
    json += ' ';
    append_json_escaped(json, PROGRAM_VERSION);
    json += "\",\"logs\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const IndexEntry& entry = entries[i];
        if (i > 0) json += ',';
        // The page's own object, with the link as its first member.
        json += "{\"page\":\"";
        append_json_escaped(json, relative_url(entry.page));
        json += '"';
        // Dropping the entry's opening brace keeps its members and closing brace: {"a":1} becomes
        // "a":1}, which gives {"page":"…","a":1}. An empty {} leaves only }, so no comma is added.
        const std::string_view members = entry.json.size() >= 2 ? std::string_view(entry.json).substr(1) : "}";
        if (members.size() > 1) json += ',';
        json += members;
    }
    json += "]}";
    file.write(json);
    file.write(html::index_tail);
    // A file that fails is removed: no part of an index is ever left.
    if (file.publish() != 0) return file.failure();
    return {};
}

}  // namespace navdigest
