/*
 * Writes the plain-text statistics report with CRLF line ends. StatisticsReport::finish derives
 * the StatsFigures once, then calls the section writers in a fixed order: title and file name,
 * byte volume, receiver, time, the epoch sections, the message table, and a footer stamped with
 * the local time of writing. The epoch sections appear only when the log spans time. Inside them,
 * the INS, heading-mode, satellite and SOG blocks are left out when their data is absent, rather
 * than printed as zeros. Mode shares come from the same stats_* helpers the JSON writer uses, so
 * both documents show the same numbers.
 */
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>

#include "util/present.h"
#include "util/text.h"
#include "util/version.h"
#include "writers/report_text.h"
#include "writers/stats.h"

namespace navdigest {

namespace {

constexpr double metres_per_mile = 1609.34;
// Buffer size for the days-hours-minutes-seconds text that duration_text fills.
constexpr uint32_t dhms_len = 30;
// The day count of the duration text is 32-bit.
constexpr double dhms_max_s = 4294967295.0 * 86400.0;

// Mode rows: printed always, or only when the mode was counted.
struct ModeRow {
    // The mode whose count the row shows and whose name labels it.
    PositionMode mode;
    // False for rows that are dropped when their count is zero.
    bool always;
};

// The one code past the named ones that the sections show.
constexpr PositionMode unknown_mode = static_cast<PositionMode>(9);

// Position rows: SPS through DR always print; Manual, Simulator and code 9 print only when
// counted.
constexpr ModeRow pos_mode_rows[] = {
    {PositionMode::Sps, true},       {PositionMode::Sbas, true},      {PositionMode::Dgps, true},
    {PositionMode::RtkFloat, true}, {PositionMode::RtkFixed, true}, {PositionMode::Dr, true},
    {PositionMode::Manual, false},   {PositionMode::Simulator, false}, {unknown_mode, false},
};

// Heading rows differ from the position rows: SBAS here is printed only when counted.
constexpr ModeRow hdg_mode_rows[] = {
    {PositionMode::Sps, true},        {PositionMode::Dgps, true},   {PositionMode::RtkFloat, true},
    {PositionMode::RtkFixed, true},  {PositionMode::Dr, true},     {PositionMode::Sbas, false},
    {PositionMode::Manual, false},    {PositionMode::Simulator, false}, {unknown_mode, false},
};

// Report columns of the tracked satellites: SBAS moves to the end.
using Svs = stats::SvsCategory;
// Maps a printed column to its stored category, so avg[i] and the other arrays follow the header's
// column order.
constexpr Svs svs_columns[stats::SVS_CATEGORIES] = {
    Svs::All,   Svs::GpsL1, Svs::GpsL2, Svs::GloG1, Svs::GloG2,
    Svs::GalE1, Svs::GalE2, Svs::BdsB1, Svs::BdsB2, Svs::Sbas,
};

// Binary thresholds: 1500 bytes prints "1500 B (1.46 KB)", 2097152 prints "(2.00 MB)", and below
// 1024 only the byte count is printed.
void put_byte_count(OutputFile& file, const char* label, uint64_t bytes)
{
    put_format(file, "%s%" PRIu64 " B", label, bytes);
    if (bytes >= 1048576u) {
        put_format(file, " (%.2f MB)\r\n", bytes / 1048576.0);
    } else if (bytes >= 1024u) {
        put_format(file, " (%.2f KB)\r\n", bytes / 1024.0);
    } else {
        file.write("\r\n");
    }
}

// A receiver text keeps only its printable characters (a line end in it
// would forge report lines); "n/a" when none is left.
const char* printable_or_na(const char* text, char* buf, size_t size)
{
    copy_printable(buf, size, text, RECEIVER_TEXT_LEN);
    // The buffer is checked after copying, so a text of only control bytes also gives "n/a".
    return buf[0] != '\0' ? buf : "n/a";
}

void put_volume(OutputFile& file, const StatsFigures& f)
{
    put_byte_count(file, "  QBP Data Length:  ", f.total_bytes);
    put_byte_count(file, "  Valid:            ", f.valid_bytes);
    put_byte_count(file, "  Invalid:          ", f.error_bytes);
    put_format(file, "  Errors Count:     %u\r\n", f.error_count);
    // The rate line is left out when nothing was read, to avoid dividing by zero.
    if (f.total_bytes > 0) {
        put_format(file, "  Errors Rate:      %.3f %%\r\n", f.error_bytes * 100.0 / f.total_bytes);
    }
    file.write("\r\n");

    // Like the JSON, the rate is over span_s; the line is left out when the span is zero.
    if (f.span_s > 0.0) {
        const double rate = f.valid_bytes / f.span_s;
        put_format(file, "Average Data Rate:  %.1f B/s (%.1f KB/s)\r\n\r\n", rate, rate / 1024.0);
    }
}

void put_receiver(OutputFile& file, const StatsFigures& f)
{
    const ReceiverInfo& rx_info = f.receiver;
    struct Field {
        const char* label;
        const char* text;
    };
    // The same six receiver arrays, in the same order, as the JSON writer's receiver object.
    const Field fields[] = {
        {"Receiver Name:      ", rx_info.hw_revision},
        {"Product ID:         ", rx_info.product_id},
        {"Serial Number:      ", rx_info.serial_number},
        {"Firmware Version:   ", rx_info.firmware_version},
        {"Firmware Date:      ", rx_info.firmware_build_date},
        {"Firmware ID:        ", rx_info.pfwp_build_id},
    };
    for (const Field& field : fields) {
        // A local buffer the size of the source arrays, refilled for each field.
        char buf[RECEIVER_TEXT_LEN];
        put_format(file, "%s%s\r\n", field.label, printable_or_na(field.text, buf, sizeof buf));
    }
    put_format(file, "Solution Frequency: %.1f Hz %s\r\n", f.frequency_hz, stats_frequency_label(f.frequency_source));
    put_format(file, "Heading Offset:     %.1f deg\r\n\r\n", f.heading_offset_deg);
}

void put_time(OutputFile& file, const StatsFigures& f)
{
    const stats::Data& data = f.data;
    put_format(file, "GPS TOW:\r\n");
    put_format(file, "  Start:            %10.3f s\r\n", data.first_tow_ms / 1000.0);
    put_format(file, "  End:              %10.3f s\r\n\r\n", data.last_tow_ms / 1000.0);

    put_format(file, "Duration:           %.3f s", f.duration_s);
    // The day-hour form is added only beyond one minute and below the limit of the 32-bit day
    // count.
    if (f.duration_s > 60.0 && f.duration_s < dhms_max_s) {
        char dhms[dhms_len];
        duration_text(dhms, sizeof dhms, f.duration_s);
        put_format(file, " (%s)", dhms);
    }
    file.write("\r\n");

    const double distance_m = data.distance_traveled_m;
    put_format(file, "Distance Traveled:  %.1f m (%.1f km, %.1f mi)\r\n\r\n", distance_m, distance_m / 1000.0,
                 distance_m / metres_per_mile);
}

void put_mode_count(OutputFile& file, const char* label, uint32_t count, uint32_t expected_epochs)
{
    // Count in seven columns and the share against the expected epochs in six, aligned under the
    // section's other rows.
    put_format(file, "%s%7u  (%6.2f %%)\r\n", label, count, stats_epoch_percent(count, expected_epochs));
}

// All fixes, RTK fixes, no fix and one row per mode of the table.
void put_mode_section(OutputFile& file, const char* title, const uint32_t (&mode_cnt)[stats::MODE_CODES],
                    const ModeRow* rows, size_t row_count, uint32_t expected_epochs)
{
    const uint32_t all_fixes = stats_all_fixes(mode_cnt);
    const uint32_t rtk_fixes = stats_rtk_fixes(mode_cnt);
    // No fix is derived from the expected epochs less the fixes, not from a counter.
    const uint32_t no_fix = stats_no_fix(all_fixes, expected_epochs);

    put_format(file, "%s\r\n", title);
    put_mode_count(file, "    All Fixes: ", all_fixes, expected_epochs);
    put_mode_count(file, "    RTK Fixes: ", rtk_fixes, expected_epochs);
    put_mode_count(file, "       No fix: ", no_fix, expected_epochs);
    for (size_t i = 0; i < row_count; ++i) {
        // mode_code turns the enum into the index of its counter.
        const uint32_t count = mode_cnt[mode_code(rows[i].mode)];
        // Optional modes with a zero count are skipped; the always rows print zeros.
        if (!rows[i].always && count == 0) {
            continue;
        }
        put_format(file, "   %10s: %7u  (%6.2f %%)\r\n", mode_name(rows[i].mode), count,
                     stats_epoch_percent(count, expected_epochs));
    }
    file.write("\r\n");
}

void put_satellites(OutputFile& file, const stats::Data& data)
{
    if (data.svs_trk_samples > 0) {
        // The header lists SBAS last, matching svs_columns.
        file.write("Satellites Tracked:       GPS            GLONASS          Galileo          BeiDou          SBAS\r\n"
                   "             All       L1     L2        G1     G2        E1     E2        B1     B2         L1\r\n");
        uint32_t min[stats::SVS_CATEGORIES];
        uint32_t max[stats::SVS_CATEGORIES];
        double avg[stats::SVS_CATEGORIES];
        for (uint32_t i = 0; i < stats::SVS_CATEGORIES; ++i) {
            const stats::SvsFigure& figure = data.svs_trk[static_cast<uint32_t>(svs_columns[i])];
            min[i] = figure.min;
            max[i] = figure.max;
            // Each category is averaged over all sampled epochs; the enclosing test keeps the
            // divisor above zero.
            avg[i] = static_cast<double>(figure.sum) / data.svs_trk_samples;
        }
        put_format(file, "   Min:   %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u\r\n", min[0],
                     min[1], min[2], min[3], min[4], min[5], min[6], min[7], min[8], min[9]);
        put_format(file, "   Max:   %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u\r\n", max[0],
                     max[1], max[2], max[3], max[4], max[5], max[6], max[7], max[8], max[9]);
        put_format(file,
                     "   Avg:    %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f\r\n\r\n",
                     avg[0], avg[1], avg[2], avg[3], avg[4], avg[5], avg[6], avg[7], avg[8], avg[9]);
    }

    if (data.svs_used_samples > 0) {
        file.write("Satellites in Use:\r\n             All\r\n");
        put_format(file, "   Min:   %5u\r\n", static_cast<uint32_t>(data.svs_used_min));
        put_format(file, "   Max:   %5u\r\n", static_cast<uint32_t>(data.svs_used_max));
        // Average satellites in use: the sum over the epochs that sampled it.
        put_format(file, "   Avg:   %7.1f\r\n\r\n", static_cast<double>(data.svs_used_sum) / data.svs_used_samples);
    }
}

void put_speed_line(OutputFile& file, const char* label, double mps)
{
    // The same conversions as the JSON speed object: m/s times 3.6 for km/h, and 3600 over metres
    // per mile for mph.
    put_format(file, "%s%6.2f m/s (%6.2f km/h, %6.2f mph)\r\n", label, mps, mps * 3600 / 1000,
                 mps * 3600 / metres_per_mile);
}

void put_epoch_sections(OutputFile& file, const stats::Data& data, uint32_t expected_epochs)
{
    file.write("Messages Count:\r\n");
    // Each count is shown against the expected epochs, so a gap in the log lowers the share.
    put_format(file, "  Position:     %6u  (%6.2f %%)\r\n", data.pos_cnt, stats_epoch_percent(data.pos_cnt, expected_epochs));
    put_format(file, "  Speed:        %6u  (%6.2f %%)\r\n", data.spd_cnt, stats_epoch_percent(data.spd_cnt, expected_epochs));
    put_format(file, "  Heading:      %6u  (%6.2f %%)\r\n", data.hdg_cnt, stats_epoch_percent(data.hdg_cnt, expected_epochs));
    // Printed only when nonzero, whereas the JSON always writes this count.
    if (data.msgs_before_valid_tow > 0) {
        put_format(file, "Messages Before Valid TOW: %u\r\n", data.msgs_before_valid_tow);
    }
    file.write("\r\n");

    put_mode_section(file, "Position Mode:", data.pos_mode_cnt, pos_mode_rows, std::size(pos_mode_rows),
                   expected_epochs);

    // The INS block appears only when INS was used in some epoch.
    if (data.ins_used_cnt > 0) {
        file.write("INS Mode:\r\n");
        put_mode_count(file, "         Used: ", data.ins_used_cnt, expected_epochs);
        file.write("\r\n");
    }

    // Heading mode is printed only when some heading mode was counted; the JSON writes it always.
    if (data.hdg_mode_total > 0) {
        put_mode_section(file, "Heading Mode:", data.hdg_mode_cnt, hdg_mode_rows, std::size(hdg_mode_rows),
                       expected_epochs);
    }

    put_satellites(file, data);

    if (data.sog_valid) {
        file.write("SOG:\r\n");
        put_speed_line(file, "   Min: ", data.sog_min_mps);
        put_speed_line(file, "   Max: ", data.sog_max_mps);
        file.write("\r\n");
    }
}

// The messages in ascending identifier order, each with its count, its
// bytes and their shares of all counted messages.
void put_message_table(OutputFile& file, std::span<const MessageTableEntry> messages, uint64_t valid_bytes)
{
    file.write("Message:      Count:           Size [B]:      Name:\r\n");
    // Summed first, since each row shows its share of the total.
    uint64_t count_sum = 0;
    for (const MessageTableEntry& entry : messages) {
        count_sum += entry.count;
    }
    for (const MessageTableEntry& entry : messages) {
        const double count_share = count_sum > 0 ? entry.count * 100.0 / count_sum : 0.0;
        const double byte_share = valid_bytes > 0 ? entry.bytes * 100.0 / valid_bytes : 0.0;
        // The identifier is masked with MESSAGE_TYPE_MASK before printing; shares are 0.0 when
        // their base is zero.
        put_format(file, " %6u:  %6u (%4.1f%%)  %8" PRIu64 " (%4.1f%%)    %s\r\n", entry.id & MESSAGE_TYPE_MASK,
                   entry.count, count_share, entry.bytes, byte_share, entry.name);
    }
    // The byte total is valid_bytes, not the sum of the listed rows, so the two may differ.
    put_format(file, "  Total:%8" PRIu64 "          %8" PRIu64 "\r\n", count_sum, valid_bytes);
}

void put_footer(OutputFile& file, const char* program)
{
    // The footer stamps the local time of writing, so two runs on the same input differ here.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    put_format(file, "\r\n\r\nGenerated by %s v%s on %u-%02u-%02u %02u:%02u:%02u.\r\n", program, PROGRAM_VERSION,
                 static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                 static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                 static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
}

}  // namespace

void StatisticsReport::finish(const RunSummary& run)
{
    if (!file_.is_open()) return;
    // The figures are computed once; every section reads from this copy.
    const StatsFigures f = stats_figures(stats_->data(), run, options_);

    // The title and the file name stay on their lines whatever they hold.
    put_format(file_, "%sGNSS Statistic Report\r\n", without_controls(f.title.c_str()).c_str());
    put_format(file_, "  File Name:        %s\r\n", without_controls(f.input_path).c_str());
    put_volume(file_, f);
    put_receiver(file_, f);
    put_time(file_, f);
    // A zero duration leaves out every epoch share, as the JSON writes those shares as null.
    if (f.duration_s > 0.0) {
        put_epoch_sections(file_, f.data, f.expected_epochs);
    }
    // The message table and the footer are written whatever the duration.
    put_message_table(file_, f.messages, f.valid_bytes);
    put_footer(file_, f.program);
}

}  // namespace navdigest
