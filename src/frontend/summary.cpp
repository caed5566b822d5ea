#include "frontend/summary.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define JSMN_HEADER
#include <jsmn.h>

#include "platform/error_text.h"
#include "platform/output_file.h"
#include "frontend/summary_text.h"
#include "writers/stats/stats_json.h"

namespace navdigest {

namespace {

// Position mode codes 0..8 as the summary's columns name them.
const char* const mode_columns[9] = {
    "no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
};

std::string receiver_text(const char (&text)[RECEIVER_TEXT_LEN])
{
    return std::string(text, strnlen(text, RECEIVER_TEXT_LEN - 1));
}

// A field quoted when it holds a separator, a quote or a line end. Texts
// come from receivers and from statistics files that anyone can write: they
// go in as valid UTF-8 without NUL bytes, and one that a spreadsheet would
// take for a formula starts with an apostrophe (csv_cell_text).
void csv_text(std::string& out, const std::string& raw)
{
    const std::string text = csv_cell_text(raw);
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
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out += text;
}

void csv_optional(std::string& out, const std::optional<double>& value, int decimals)
{
    if (value) csv_number(out, *value, decimals);
}

// A small reader of one JSON document over jsmn's tokens (no parent links):
// members are found by their key path.
class JsonDocument {
public:
    bool parse(const std::string& text)
    {
        text_ = &text;
        jsmn_parser parser;
        jsmn_init(&parser);
        const int count = jsmn_parse(&parser, text.data(), text.size(), nullptr, 0);
        if (count <= 0) return false;
        tokens_.resize(static_cast<size_t>(count));
        jsmn_init(&parser);
        return jsmn_parse(&parser, text.data(), text.size(), tokens_.data(), tokens_.size()) == count &&
               tokens_[0].type == JSMN_OBJECT;
    }

    // The token of the member at the path ("receiver", "name"), or -1.
    int find(std::initializer_list<const char*> path) const
    {
        int at = 0;
        for (const char* key : path) {
            at = member(at, key);
            if (at < 0) return -1;
        }
        return at;
    }

    bool string(int at, std::string& out) const
    {
        if (at < 0 || tokens_[at].type != JSMN_STRING) return false;
        out = unescape(view(at));
        return true;
    }
    bool number(int at, double& out) const
    {
        if (at < 0 || tokens_[at].type != JSMN_PRIMITIVE) return false;
        const std::string_view v = view(at);
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(v.data(), v.data() + v.size(), value);
        // from_chars also reads "inf" and "nan", which are no JSON numbers.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(value)) return false;
        out = value;
        return true;
    }
    bool is_null(int at) const { return at >= 0 && tokens_[at].type == JSMN_PRIMITIVE && view(at) == "null"; }
    std::string_view text(int at) const { return at < 0 ? std::string_view() : view(at); }

private:
    std::string_view view(int at) const
    {
        return std::string_view(*text_).substr(static_cast<size_t>(tokens_[at].start),
                                              static_cast<size_t>(tokens_[at].end - tokens_[at].start));
    }

    // The index after the value at `at` with everything inside it: the
    // first token that starts behind its end (a loop, whatever the depth).
    int skip(int at) const
    {
        const int end = tokens_[at].end;
        int next = at + 1;
        while (next < token_count() && tokens_[next].start < end) ++next;
        return next;
    }

    int token_count() const { return static_cast<int>(tokens_.size()); }

    int member(int object, const char* key) const
    {
        if (tokens_[object].type != JSMN_OBJECT) return -1;
        int at = object + 1;
        for (int i = 0; i < tokens_[object].size && at + 1 < token_count(); ++i) {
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
                if (i + 4 >= text.size()) break;
                std::from_chars(text.data() + i + 1, text.data() + i + 5, code, 16);
                i += 4;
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

// A count of the statistics: a whole number from 0 to 2^53, which a double
// holds exactly. False for anything else, out is then unchanged.
bool exact_count(double value, uint64_t& out)
{
    constexpr double COUNT_MAX = 9007199254740992.0;
    if (!(value >= 0.0 && value <= COUNT_MAX) || value != std::floor(value)) return false;
    out = static_cast<uint64_t>(value);
    return true;
}

// The number as the file writes it, for the line that refuses it.
std::string_view count_text(const JsonDocument& json, int at)
{
    const std::string_view text = json.text(at);
    return text.size() > 40 ? text.substr(0, 40) : text;
}

std::optional<double> optional_number(const JsonDocument& json, int at)
{
    double value = 0.0;
    if (json.number(at, value)) return value;
    return std::nullopt;
}

// Reads a regular file of at most STATISTICS_FILE_SIZE_MAX bytes; anything else (a
// FIFO, a device, a file that is too large to be a statistics file) is
// refused without waiting or filling memory. False with the reason.
bool read_stats_file(const std::string& path, std::string& text, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot read: " + error_text(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        reason = "cannot read: " + error_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file, not read";
    } else if (static_cast<uint64_t>(st.st_size) > STATISTICS_FILE_SIZE_MAX) {
        reason = stats_file_too_large();
    }
    if (!reason.empty()) {
        ::close(fd);
        return false;
    }
    // One byte more than the limit: a file that grows is still caught.
    text.resize(STATISTICS_FILE_SIZE_MAX + 1);
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot read: " + error_text(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    if (got > STATISTICS_FILE_SIZE_MAX) {
        reason = stats_file_too_large();
        return false;
    }
    return true;
}

bool ends_with(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Every "*-stats.json" below the directory, in name order, depth first. A
// link to a directory is not followed (a link to "." would be walked
// forever), and says so in a note.
void stats_files(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& notes)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    const std::string prefix = ends_with(dir, "/") ? dir : dir + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            notes.push_back(path + ": link to a directory, not followed");
            continue;
        }
        if (S_ISDIR(st.st_mode)) stats_files(path, files, notes);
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
    if (f.data.utc_valid) {
        row.start_utc = stats_utc_text(f.data.utc_first);
        row.end_utc = stats_utc_text(f.data.utc_last);
    }
    row.has_figures = true;
    row.duration_s = f.duration_s;
    row.epochs = f.data.epochs;
    if (f.duration_s > 0.0) {
        for (uint32_t code = 0; code < 9; ++code)
            row.mode_share_percent[code] = stats_epoch_percent(f.data.pos_mode_cnt[code], f.expected_epochs);
    }
    row.distance_m = f.data.distance_traveled_m;
    row.valid_bytes = f.valid_bytes;
    row.invalid_bytes = f.error_bytes;
    if (f.total_bytes > 0) row.error_rate_percent = f.error_bytes * 100.0 / f.total_bytes;
    if (f.data.corr_age_valid) row.corrections_age_max_s = f.data.corr_age_max_s;
    return row;
}

void summary_accuracy(const AccuracyHeadline& a, SummaryRow& row)
{
    const auto known = [](double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; };
    row.horizontal_p50_m = known(a.horizontal_p50_m);
    row.horizontal_p95_m = known(a.horizontal_p95_m);
    row.vertical_p95_m = known(a.vertical_p95_m);
    if (a.with_fix != 0) row.matched_percent = a.matched * 100.0 / a.with_fix;
}

bool summary_row_from_json(const std::string& text, SummaryRow& row, std::string& reason)
{
    JsonDocument json;
    std::string format;
    if (json_depth_over(text, STATISTICS_JSON_DEPTH_MAX)) {
        reason = "nested deeper than " + std::to_string(STATISTICS_JSON_DEPTH_MAX) + " levels: no statistics JSON";
        return false;
    }
    if (!json.parse(text) || !json.string(json.find({"format"}), format) || format != stats::JSON_FORMAT) {
        reason = std::string("no statistics JSON of format ") + stats::JSON_FORMAT;
        return false;
    }
    row = SummaryRow{};
    json.string(json.find({"input", "path"}), row.input);
    json.string(json.find({"receiver", "name"}), row.receiver);
    json.string(json.find({"receiver", "product_id"}), row.product_id);
    json.string(json.find({"receiver", "serial_number"}), row.serial_number);
    json.string(json.find({"start_utc"}), row.start_utc);
    json.string(json.find({"end_utc"}), row.end_utc);
    double number = 0.0;
    if (!json.number(json.find({"duration_s"}), row.duration_s) || !json.number(json.find({"epochs"}), number)) {
        reason = "its figures are incomplete";
        return false;
    }
    // A count out of range would be cast to a number the file does not hold.
    if (!exact_count(number, row.epochs)) {
        reason = "epochs is no count: " + std::string(count_text(json, json.find({"epochs"})));
        return false;
    }
    for (const char* key : {"valid_bytes", "invalid_bytes"}) {
        uint64_t count = 0;
        if (json.number(json.find({key}), number) && !exact_count(number, count)) {
            reason = std::string(key) + " is no count: " + std::string(count_text(json, json.find({key})));
            return false;
        }
    }
    row.has_figures = true;
    static const char* const mode_keys[9] = {
        "no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
    };
    for (uint32_t code = 0; code < 9; ++code)
        row.mode_share_percent[code] =
            optional_number(json, json.find({"position_mode", "by_mode", mode_keys[code], "share_percent"}));
    json.number(json.find({"distance_m"}), row.distance_m);
    if (json.number(json.find({"valid_bytes"}), number)) exact_count(number, row.valid_bytes);
    if (json.number(json.find({"invalid_bytes"}), number)) exact_count(number, row.invalid_bytes);
    row.error_rate_percent = optional_number(json, json.find({"error_rate_percent"}));
    row.corrections_age_max_s = optional_number(json, json.find({"corrections_age_max_s"}));
    row.status = "done";
    return true;
}

std::string summary_csv(const std::vector<SummaryRow>& rows, bool accuracy)
{
    std::string out = summary_csv_header(accuracy);
    for (const SummaryRow& row : rows) out += summary_csv_line(row, accuracy);
    return out;
}

std::string summary_csv_header(bool accuracy)
{
    std::string out = "input,receiver,product_id,serial_number,start_utc,end_utc,duration_s,epochs";
    for (const char* mode : mode_columns) out += std::string(",") + mode + "_percent";
    out += ",distance_m,valid_bytes,invalid_bytes,error_rate_percent,corrections_age_max_s";
    if (accuracy) out += ",horizontal_p50_m,horizontal_p95_m,vertical_p95_m,matched_percent";
    out += ",status\r\n";
    return out;
}

std::string summary_csv_line(const SummaryRow& row, bool accuracy)
{
    std::string out;
    csv_text(out, row.input);
    for (const std::string* text : {&row.receiver, &row.product_id, &row.serial_number, &row.start_utc,
                                    &row.end_utc}) {
        out += ',';
        csv_text(out, *text);
    }
    out += ',';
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
    if (accuracy) {
        for (const std::optional<double>* value : {&row.horizontal_p50_m, &row.horizontal_p95_m, &row.vertical_p95_m}) {
            out += ',';
            csv_optional(out, *value, 4);
        }
        out += ',';
        csv_optional(out, row.matched_percent, 2);
    }
    out += ',';
    csv_text(out, row.status);
    out += "\r\n";
    return out;
}

std::string write_summary_lines(const std::string& path, size_t count,
                                const std::function<bool(size_t, std::string&)>& line, bool accuracy)
{
    OutputFile file;
    if (!file.create(path.c_str())) return file.failure();
    file.write(summary_csv_header(accuracy));
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (!line(i, text)) return path + ": not written: its lines could not be read back";
        file.write(text);
    }
    if (file.publish() != 0) return file.failure();
    return {};
}

std::string write_summary(const std::string& path, const std::vector<SummaryRow>& rows, bool accuracy,
                          const std::atomic<bool>* stop)
{
    OutputFile file;
    if (!file.create(path.c_str())) return file.failure();
    file.write(summary_csv(rows, accuracy));
    file.close();
    // Removed with the file object: the previous summary stays.
    if (stop != nullptr && stop->load()) return {};
    if (file.publish() != 0) return file.failure();
    return {};
}

std::vector<SummaryRow> summary_rows_from_stats(const std::vector<std::string>& names,
                                                std::vector<std::string>& notes)
{
    std::vector<std::string> files;
    for (const std::string& name : names) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0) {
            notes.push_back(name + ": " + error_text(errno));
            continue;
        }
        const size_t before = files.size();
        if (S_ISDIR(st.st_mode)) stats_files(name, files, notes);
        else files.push_back(name);
        if (files.size() == before) notes.push_back(name + ": no -stats.json file in it");
    }
    std::vector<SummaryRow> rows;
    for (const std::string& file : files) {
        std::string text;
        std::string reason;
        SummaryRow row;
        if (!read_stats_file(file, text, reason)) {
            notes.push_back(file + ": " + reason);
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
