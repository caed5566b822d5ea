/*
 * Builds summary rows for the campaign CSV in two ways: from a conversion's figures in memory, or
 * from a statistics JSON text read through a small jsmn-based reader that finds members by key
 * path. summary_csv turns rows into header and lines, and write_summary hands that text to an
 * OutputFile and publishes it. summary_rows_from_stats expands names and directories into
 * statistics files, then reads, parses and converts each one. Each file that fails adds one line
 * to the caller's notes and is left out.
 */
#include "frontend/summary.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#define JSMN_HEADER
#include <jsmn.h>

#include "platform/error_text.h"
#include "platform/output_file.h"
#include "writers/stats_json.h"

namespace navdigest {

namespace {

// Position mode codes 0..8 as the summary's columns name them.
const char* const mode_columns[9] = {
    "no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
};

std::string receiver_text(const char (&text)[RECEIVER_TEXT_LEN])
{
    // At most RECEIVER_TEXT_LEN - 1 characters are taken, so the copy stops there even when the
    // array holds no terminating NUL.
    return std::string(text, strnlen(text, RECEIVER_TEXT_LEN - 1));
}

// A field quoted when it holds a separator, a quote or a line end.
void csv_text(std::string& out, const std::string& text)
{
    // A field without a comma, quote, CR or LF is written bare; otherwise it is quoted with inner
    // quotes doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void csv_number(std::string& out, double value, int decimals)
{
    char text[64];
    // The value is printed with a fixed number of decimals, so 12.3456 with 3 gives 12.346.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out += text;
}

void csv_optional(std::string& out, const std::optional<double>& value, int decimals)
{
    // An absent value writes nothing, leaving an empty field between the commas the caller writes.
    if (value) csv_number(out, *value, decimals);
}

// A small reader of one JSON document over jsmn's tokens (no parent links):
// members are found by their key path.
class JsonDocument {
public:
    bool parse(const std::string& text)
    {
        // Only a pointer to the text is kept, so the string must outlive every later find, string
        // and number call.
        text_ = &text;
        jsmn_parser parser;
        jsmn_init(&parser);
        // jsmn is run twice: this pass, with no token buffer, only counts the tokens; the second
        // fills a buffer of exactly that size. An error (negative) or empty text (zero) fails
        // here.
        const int count = jsmn_parse(&parser, text.data(), text.size(), nullptr, 0);
        if (count <= 0) return false;
        tokens_.resize(static_cast<size_t>(count));
        jsmn_init(&parser);
        // The root must be an object, because find() always starts its search at token 0.
        return jsmn_parse(&parser, text.data(), text.size(), tokens_.data(), tokens_.size()) == count &&
               tokens_[0].type == JSMN_OBJECT;
    }

    // The token of the member at the path ("receiver", "name"), or -1.
    int find(std::initializer_list<const char*> path) const
    {
        // Each key is looked up among the members of the value found for the previous key:
        // {"receiver", "name"} finds "receiver" in the root, then "name" inside that object.
        int at = 0;
        for (const char* key : path) {
            at = member(at, key);
            if (at < 0) return -1;
        }
        return at;
    }

    bool string(int at, std::string& out) const
    {
        // On -1 or a token that is not a string, out is left untouched, so row fields absent from
        // the JSON keep their defaults.
        if (at < 0 || tokens_[at].type != JSMN_STRING) return false;
        out = unescape(view(at));
        return true;
    }
    bool number(int at, double& out) const
    {
        if (at < 0 || tokens_[at].type != JSMN_PRIMITIVE) return false;
        const std::string_view v = view(at);
        // The whole token must parse as a number, so true, false, null and text such as "1x" are
        // rejected.
        const std::from_chars_result r = std::from_chars(v.data(), v.data() + v.size(), out);
        return r.ec == std::errc() && r.ptr == v.data() + v.size();
    }
    bool is_null(int at) const { return at >= 0 && tokens_[at].type == JSMN_PRIMITIVE && view(at) == "null"; }

private:
    std::string_view view(int at) const
    {
        return std::string_view(*text_).substr(static_cast<size_t>(tokens_[at].start),
                                              static_cast<size_t>(tokens_[at].end - tokens_[at].start));
    }

    // The index after the value at `at` with everything inside it.
    int skip(int at) const
    {
        // jsmn's size for an object counts its members, each a key token followed by a value, so
        // two values are skipped per member; for an array it counts elements. For {"a":[1,2]},
        // skip(0) passes key 1 and array 2 with its tokens 3 and 4, returning 5.
        const jsmntok_t& t = tokens_[at];
        int next = at + 1;
        if (t.type == JSMN_OBJECT) {
            for (int i = 0; i < t.size; ++i) next = skip(skip(next));
        } else if (t.type == JSMN_ARRAY) {
            for (int i = 0; i < t.size; ++i) next = skip(next);
        }
        return next;
    }

    int member(int object, const char* key) const
    {
        // A path that runs through a non-object fails here; on a match the key's next token is its
        // value, and with duplicate keys the first one wins.
        if (tokens_[object].type != JSMN_OBJECT) return -1;
        int at = object + 1;
        for (int i = 0; i < tokens_[object].size; ++i) {
            if (tokens_[at].type == JSMN_STRING && view(at) == key) return at + 1;
            at = skip(at + 1);
        }
        return -1;
    }

    // JSON escapes back to UTF-8.
    static std::string unescape(std::string_view text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // A backslash as the last character is copied as it is.
            if (text[i] != '\\' || i + 1 >= text.size()) {
                out += text[i];
                continue;
            }
            const char c = text[++i];
            switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t code = 0;
                // With fewer than four characters after the u, nothing is written for the escape
                // and the characters that follow are copied as plain text.
                if (i + 4 >= text.size()) break;
                // The four characters are always consumed, whatever from_chars parses of them.
                std::from_chars(text.data() + i + 1, text.data() + i + 5, code, 16);
                i += 4;
                // Four hex digits give at most 0xFFFF, so at most three bytes are needed: 0x00E9
                // becomes 0xC3 0xA9.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default: out += c; break;
            }
        }
        return out;
    }

    const std::string* text_ = nullptr;
    std::vector<jsmntok_t> tokens_;
};

std::optional<double> optional_number(const JsonDocument& json, int at)
{
    // A missing member, a null or a non-number all give an absent value.
    double value = 0.0;
    if (json.number(at, value)) return value;
    return std::nullopt;
}

bool read_file(const std::string& path, std::string& text)
{
    // The whole file is read in binary mode; a missing or unopenable file returns false, and the
    // caller reports errno.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

bool ends_with(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Every "*-stats.json" below the directory, in name order, depth first.
void stats_files(const std::string& dir, std::vector<std::string>& files)
{
    DIR* listing = opendir(dir.c_str());
    // A directory that cannot be opened adds nothing; the caller then notes that it held no
    // statistics file.
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(listing);
    // Sorting by name makes the order independent of the order readdir lists entries in.
    std::sort(names.begin(), names.end());
    const std::string prefix = ends_with(dir, "/") ? dir : dir + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat st;
        // Entries that stat cannot reach are skipped without a note.
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) stats_files(path, files);
        else if (S_ISREG(st.st_mode) && ends_with(name, "-stats.json")) files.push_back(path);
    }
}

}  // namespace

SummaryRow summary_row(const StatsFigures& f)
{
    SummaryRow row;
    row.input = f.input_path;
    row.receiver = receiver_text(f.receiver.hw_revision);
    row.product_id = receiver_text(f.receiver.product_id);
    row.serial_number = receiver_text(f.receiver.serial_number);
    // Without a valid UTC time, start_utc and end_utc stay empty.
    if (f.data.utc_valid) {
        row.start_utc = stats_utc_text(f.data.utc_first);
        row.end_utc = stats_utc_text(f.data.utc_last);
    }
    row.has_figures = true;
    row.duration_s = f.duration_s;
    row.epochs = f.data.epochs;
    // Mode shares are set only for a log that spans time; otherwise all nine stay absent and print
    // as empty fields.
    if (f.duration_s > 0.0) {
        for (uint32_t code = 0; code < 9; ++code)
            row.mode_share_percent[code] = stats_epoch_percent(f.data.pos_mode_cnt[code], f.expected_epochs);
    }
    row.distance_m = f.data.distance_traveled_m;
    row.valid_bytes = f.valid_bytes;
    row.invalid_bytes = f.error_bytes;
    // The rate is left absent when no bytes were read, avoiding a division by zero: 50 bad of 1000
    // bytes gives 5.0.
    if (f.total_bytes > 0) row.error_rate_percent = f.error_bytes * 100.0 / f.total_bytes;
    if (f.data.corr_age_valid) row.corrections_age_max_s = f.data.corr_age_max_s;
    return row;
}

bool summary_row_from_json(const std::string& text, SummaryRow& row, std::string& reason)
{
    JsonDocument json;
    std::string format;
    // Unparsable text, a missing format string and a different format all give the same reason.
    if (!json.parse(text) || !json.string(json.find({"format"}), format) || format != stats::JSON_FORMAT) {
        reason = std::string("no statistics JSON of format ") + stats::JSON_FORMAT;
        return false;
    }
    // The row is reset first, so every member the JSON lacks keeps its default.
    row = SummaryRow{};
    json.string(json.find({"input", "path"}), row.input);
    json.string(json.find({"receiver", "name"}), row.receiver);
    json.string(json.find({"receiver", "product_id"}), row.product_id);
    json.string(json.find({"receiver", "serial_number"}), row.serial_number);
    json.string(json.find({"start_utc"}), row.start_utc);
    json.string(json.find({"end_utc"}), row.end_utc);
    double number = 0.0;
    // duration_s and epochs are the only figures required; every later member is optional.
    if (!json.number(json.find({"duration_s"}), row.duration_s) || !json.number(json.find({"epochs"}), number)) {
        reason = "its figures are incomplete";
        return false;
    }
    row.has_figures = true;
    row.epochs = static_cast<uint64_t>(number);
    // The keys follow the order of mode_columns, so share code i lands in the same column
    // whichever way the row was made.
    static const char* const mode_keys[9] = {
        "no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
    };
    for (uint32_t code = 0; code < 9; ++code)
        row.mode_share_percent[code] =
            optional_number(json, json.find({"position_mode", "by_mode", mode_keys[code], "share_percent"}));
    json.number(json.find({"distance_m"}), row.distance_m);
    if (json.number(json.find({"valid_bytes"}), number)) row.valid_bytes = static_cast<uint64_t>(number);
    if (json.number(json.find({"invalid_bytes"}), number)) row.invalid_bytes = static_cast<uint64_t>(number);
    row.error_rate_percent = optional_number(json, json.find({"error_rate_percent"}));
    row.corrections_age_max_s = optional_number(json, json.find({"corrections_age_max_s"}));
    // Every row read back from a statistics file counts as done.
    row.status = "done";
    return true;
}

std::string summary_csv(const std::vector<SummaryRow>& rows)
{
    // The columns are eight fields of identity and time, nine mode shares, five further figures,
    // then the status.
    std::string out = "input,receiver,product_id,serial_number,start_utc,end_utc,duration_s,epochs";
    for (const char* mode : mode_columns) out += std::string(",") + mode + "_percent";
    out += ",distance_m,valid_bytes,invalid_bytes,error_rate_percent,corrections_age_max_s,status\r\n";
    for (const SummaryRow& row : rows) {
        csv_text(out, row.input);
        for (const std::string* text : {&row.receiver, &row.product_id, &row.serial_number, &row.start_utc,
                                        &row.end_utc}) {
            out += ',';
            csv_text(out, *text);
        }
        out += ',';
        // The comma written just before this opens the first figure field, so in the else branch
        // 15 more commas make all 16 fields empty.
        if (row.has_figures) {
            csv_number(out, row.duration_s, 3);
            out += ',' + std::to_string(row.epochs);
            for (const std::optional<double>& share : row.mode_share_percent) {
                out += ',';
                csv_optional(out, share, 2);
            }
            out += ',';
            csv_number(out, row.distance_m, 1);
            out += ',' + std::to_string(row.valid_bytes) + ',' + std::to_string(row.invalid_bytes) + ',';
            csv_optional(out, row.error_rate_percent, 3);
            out += ',';
            csv_optional(out, row.corrections_age_max_s, 1);
        } else {
            out += std::string(15, ',');  // the figures' 16 fields, empty
        }
        out += ',';
        csv_text(out, row.status);
        out += "\r\n";
    }
    return out;
}

std::string write_summary(const std::string& path, const std::vector<SummaryRow>& rows)
{
    OutputFile file;
    // Either failure returns the OutputFile's own one-line text; success returns an empty string.
    if (!file.create(path.c_str())) return file.failure();
    file.write(summary_csv(rows));
    if (file.publish() != 0) return file.failure();
    return {};
}

std::vector<SummaryRow> summary_rows_from_stats(const std::vector<std::string>& names,
                                                std::vector<std::string>& notes)
{
    std::vector<std::string> files;
    for (const std::string& name : names) {
        struct stat st;
        // A name that cannot be found is noted with the system's error text and skipped.
        if (stat(name.c_str(), &st) != 0) {
            notes.push_back(name + ": " + error_text(errno));
            continue;
        }
        // A plain file name always adds one entry, so the note below can only fire for a directory
        // with no matching file.
        const size_t before = files.size();
        if (S_ISDIR(st.st_mode)) stats_files(name, files);
        else files.push_back(name);
        if (files.size() == before) notes.push_back(name + ": no -stats.json file in it");
    }
    std::vector<SummaryRow> rows;
    for (const std::string& file : files) {
        std::string text;
        std::string reason;
        SummaryRow row;
        // A file that cannot be read, or is not statistics JSON, adds one note and no row, and the
        // remaining files are still read.
        if (!read_file(file, text)) {
            notes.push_back(file + ": cannot read: " + error_text(errno));
            continue;
        }
        if (!summary_row_from_json(text, row, reason)) {
            notes.push_back(file + ": " + reason);
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace navdigest
