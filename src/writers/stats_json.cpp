/*
 * Builds the JSON statistics document from one StatsFigures value, and
 * StatisticsJsonReport::finish writes it at the end of a run. stats_json_text opens a single
 * top-level object and fills it in a fixed order: identity, input, receiver, byte volume and
 * errors, time span, epoch and mode counts, satellites, speed, corrections age and the message
 * table. It then closes the object and ends the text with a newline. Each helper writes one member
 * or nested object through the shared JsonWriter, so it must be called while the enclosing object
 * is open. Several figures that have no base, such as a zero byte total, zero duration or an
 * invalid flag, are written as null instead of a number.
 */
#include "writers/stats_json.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/json_text.h"
#include "util/present.h"
#include "util/version.h"

namespace navdigest {

namespace {

// Metres per statute mile, used for both the mph speeds and the distance in miles.
constexpr double metres_per_mile = 1609.34;

// Keys indexed by mode code: mode_table walks mode_cnt by index and takes the key at the same
// index, so this order must follow the code numbering.
const char* const mode_keys[stats::MODE_CODES] = {
    "no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator", "unknown_9",
};

// Indexed by the category value stored in data.svs_trk. Unlike the text report, which reorders its
// columns, the JSON writes categories in stored order, so these keys must follow that numbering.
const char* const svs_keys[stats::SVS_CATEGORIES] = {
    "all", "gps_l1", "gps_l2", "glonass_g1", "glonass_g2", "sbas_l1", "galileo_e1", "galileo_e2", "beidou_b1",
    "beidou_b2",
};

// The receiver arrays may hold no terminator; strnlen stops at RECEIVER_TEXT_LEN - 1, so the last
// byte of the array is never taken as text.
std::string_view receiver_text(const char (&text)[RECEIVER_TEXT_LEN])
{
    return std::string_view(text, strnlen(text, RECEIVER_TEXT_LEN - 1));
}

void text_or_null(JsonWriter& json, std::string_view key, std::string_view text)
{
    // A field the receiver never filled, which reads as empty, becomes null rather than "".
    if (text.empty()) json.null(key);
    else json.string(key, text);
}

// A count of epochs with its share of the expected epochs (null when the
// log spans no time, as the text report then prints no shares).
void epoch_count(JsonWriter& json, std::string_view key, uint32_t count, const StatsFigures& f)
{
    json.begin_object(key).number("count", count);
    if (f.duration_s > 0.0) json.number("share_percent", stats_epoch_percent(count, f.expected_epochs));
    else json.null("share_percent");
    json.end_object();
}

void mode_table(JsonWriter& json, std::string_view key, const uint32_t (&mode_cnt)[stats::MODE_CODES],
               const StatsFigures& f)
{
    // Computed once because the no-fix figure is derived from it and the expected epoch count.
    const uint32_t all_fixes = stats_all_fixes(mode_cnt);
    json.begin_object(key);
    epoch_count(json, "all_fixes", all_fixes, f);
    epoch_count(json, "rtk_fixes", stats_rtk_fixes(mode_cnt), f);
    epoch_count(json, "no_fix_expected", stats_no_fix(all_fixes, f.expected_epochs), f);
    json.begin_object("by_mode");
    // Every mode code gets an entry, zero counts included, whereas the text report hides some zero
    // rows.
    for (uint32_t code = 0; code < stats::MODE_CODES; ++code) epoch_count(json, mode_keys[code], mode_cnt[code], f);
    json.end_object().end_object();
}

void speed(JsonWriter& json, std::string_view key, double mps)
{
    // km/h is m/s times 3.6: 10 m/s gives 36 km/h and 10 * 3600 / 1609.34 ≈ 22.37 mph.
    json.begin_object(key)
        .number("mps", mps)
        .number("kmh", mps * 3600 / 1000)
        .number("mph", mps * 3600 / metres_per_mile)
        .end_object();
}

void satellites(JsonWriter& json, const stats::Data& data)
{
    // No samples means no average to divide out, so the whole member is null.
    if (data.svs_trk_samples == 0) {
        json.null("satellites_tracked");
    } else {
        json.begin_object("satellites_tracked").number("epochs", data.svs_trk_samples);
        // The average is the category's sum over all sampled epochs: a sum of 240 over 20 epochs
        // gives 12.0.
        for (uint32_t i = 0; i < stats::SVS_CATEGORIES; ++i) {
            const stats::SvsFigure& figure = data.svs_trk[i];
            json.begin_object(svs_keys[i])
                .number("min", uint32_t{figure.min})
                .number("max", uint32_t{figure.max})
                .number("avg", static_cast<double>(figure.sum) / data.svs_trk_samples)
                .end_object();
        }
        json.end_object();
    }
    // Same rule as the tracked satellites: no samples gives null, not a zero average.
    if (data.svs_used_samples == 0) {
        json.null("satellites_used");
    } else {
        json.begin_object("satellites_used")
            .number("epochs", data.svs_used_samples)
            .number("min", uint32_t{data.svs_used_min})
            .number("max", uint32_t{data.svs_used_max})
            .number("avg", static_cast<double>(data.svs_used_sum) / data.svs_used_samples)
            .end_object();
    }
}

void messages(JsonWriter& json, const StatsFigures& f)
{
    // The total is needed before the first row, since every row carries its share of it.
    uint64_t count_sum = 0;
    for (const MessageTableEntry& entry : f.messages) count_sum += entry.count;
    json.begin_array("messages");
    for (const MessageTableEntry& entry : f.messages) {
        // Shares use different bases: the count against the sum of listed counts, the bytes
        // against valid_bytes. Counts of 30 and 10 give 75 and 25 percent; a zero base gives 0.0,
        // not null.
        json.begin_object()
            .number("id", entry.id & MESSAGE_TYPE_MASK)
            .string("name", entry.name)
            .number("count", entry.count)
            .number("count_share_percent", count_sum > 0 ? entry.count * 100.0 / count_sum : 0.0)
            .number("bytes", entry.bytes)
            .number("bytes_share_percent", f.valid_bytes > 0 ? entry.bytes * 100.0 / f.valid_bytes : 0.0)
            .end_object();
    }
    json.end_array();
    // Written after the array, as a sibling member of the top-level object.
    json.number("messages_total_count", count_sum);
}

const char* frequency_source_name(FrequencySource source)
{
    switch (source) {
    case FrequencySource::Manual: return "manual";
    case FrequencySource::Receiver: return "receiver";
    case FrequencySource::Default: return "default";
    }
    // Reached only for a value outside the three named sources; the member then holds an empty
    // string.
    return "";
}

}  // namespace

std::string stats_utc_text(const stats::Utc& utc)
{
    char text[48];
    // Seconds are zero-padded to six characters with three decimals, so 3.25 s prints as "03.250".
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%06.3fZ", static_cast<unsigned>(utc.year),
                  static_cast<unsigned>(utc.month), static_cast<unsigned>(utc.day), static_cast<unsigned>(utc.hour),
                  static_cast<unsigned>(utc.min), utc.sec);
    return text;
}

std::string stats_json_text(const StatsFigures& f)
{
    const stats::Data& data = f.data;
    std::string out;
    JsonWriter json(out);
    json.begin_object()
        .string("format", stats::JSON_FORMAT)
        .string("program", f.program)
        .string("version", PROGRAM_VERSION)
        .string("title", f.title);

    // The SHA-256 may be empty, for example when it was not computed, and is then null.
    json.begin_object("input").string("path", f.input_path).number("size_bytes", f.input_size);
    text_or_null(json, "sha256", f.input_sha256);
    json.end_object();

    json.begin_object("receiver");
    text_or_null(json, "name", receiver_text(f.receiver.hw_revision));
    text_or_null(json, "product_id", receiver_text(f.receiver.product_id));
    text_or_null(json, "serial_number", receiver_text(f.receiver.serial_number));
    text_or_null(json, "firmware_version", receiver_text(f.receiver.firmware_version));
    text_or_null(json, "firmware_date", receiver_text(f.receiver.firmware_build_date));
    text_or_null(json, "firmware_id", receiver_text(f.receiver.pfwp_build_id));
    json.end_object();
    json.number("solution_frequency_hz", f.frequency_hz)
        .string("solution_frequency_source", frequency_source_name(f.frequency_source))
        .number("heading_offset_deg", f.heading_offset_deg);

    json.number("total_bytes", f.total_bytes)
        .number("valid_bytes", f.valid_bytes)
        .number("invalid_bytes", f.error_bytes)
        .number("error_count", f.error_count);
    // Error rate against all bytes read: 50 error bytes of 10000 give 0.5.
    if (f.total_bytes > 0) json.number("error_rate_percent", f.error_bytes * 100.0 / f.total_bytes);
    else json.null("error_rate_percent");
    // The data rate divides by span_s, not duration_s, and is null when the span is zero.
    if (f.span_s > 0.0) json.number("average_data_rate_bytes_per_s", f.valid_bytes / f.span_s);
    else json.null("average_data_rate_bytes_per_s");

    // The TOW start and end are written even when gps_tow_valid is false, so readers must check
    // that flag first.
    json.boolean("gps_tow_valid", data.tow_valid)
        .number("gps_tow_start_s", data.first_tow_ms / 1000.0)
        .number("gps_tow_end_s", data.last_tow_ms / 1000.0);
    if (data.utc_valid) {
        json.string("start_utc", stats_utc_text(data.utc_first)).string("end_utc", stats_utc_text(data.utc_last));
    }
    else json.null("start_utc").null("end_utc");
    json.number("duration_s", f.duration_s)
        .number("distance_m", data.distance_traveled_m)
        .number("distance_km", data.distance_traveled_m / 1000.0)
        .number("distance_mi", data.distance_traveled_m / metres_per_mile);

    json.number("epochs", data.epochs)
        .number("expected_epochs", f.expected_epochs)
        .number("epochs_before_valid_tow", data.msgs_before_valid_tow);
    // These shares follow epoch_count's rule: null when the duration is zero.
    epoch_count(json, "position_epochs", data.pos_cnt, f);
    epoch_count(json, "speed_epochs", data.spd_cnt, f);
    epoch_count(json, "heading_epochs", data.hdg_cnt, f);
    mode_table(json, "position_mode", data.pos_mode_cnt, f);
    mode_table(json, "heading_mode", data.hdg_mode_cnt, f);
    epoch_count(json, "ins_used_epochs", data.ins_used_cnt, f);
    satellites(json, data);
    // Minimum and maximum each carry all three units through speed().
    if (data.sog_valid) {
        json.begin_object("speed_over_ground");
        speed(json, "min", data.sog_min_mps);
        speed(json, "max", data.sog_max_mps);
        json.end_object();
    } else {
        json.null("speed_over_ground");
    }
    if (data.corr_age_valid) json.number("corrections_age_max_s", data.corr_age_max_s);
    else json.null("corrections_age_max_s");

    messages(json, f);
    json.end_object();
    // A trailing line end, so the file ends like a text file.
    out += '\n';
    return out;
}

void StatisticsJsonReport::finish(const RunSummary& run)
{
    // A report that was never opened, or whose open failed, writes nothing.
    if (!file_.is_open()) return;
    // The figures are derived here from the accumulated statistics, once, at the end of the run.
    file_.write(stats_json_text(stats_figures(stats_.data(), run, options_)));
}

}  // namespace navdigest
