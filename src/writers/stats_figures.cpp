/*
 * Turns the accumulated stats::Data, the run summary and the options into one StatsFigures record.
 * It copies the run's facts, then derives the total bytes, the TOW span across a week rollover,
 * the solution frequency and its source, the duration, and the expected epoch count. The helpers
 * at the end derive from those figures the percentages, fix totals and no-fix count that the
 * reports print.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "writers/stats_figures.h"

#include "util/gnss_time.h"

namespace navdigest {

namespace {

// The rate used when no manual rate is set and the receiver gives no finite positive one.
constexpr double default_rate_hz = 10.0;

// The decimal number at the start of the text, 0 when there is none.
double leading_decimal(const char* text)
{
    size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') {
        ++start;
    }
    // Only characters of a number are copied, at most RECEIVER_TEXT_LEN - 1 of them: "  20.0 Hz"
    // gives "20.0".
    char number[RECEIVER_TEXT_LEN] = {};
    size_t length = 0;
    while (length + 1 < sizeof number && text[start + length] != '\0' &&
           std::strchr("0123456789+-.eE", text[start + length]) != nullptr) {
        number[length] = text[start + length];
        ++length;
    }
    // Read as strtod reads it, but in the "C" locale whatever the process's.
    const char* first = number[0] == '+' ? number + 1 : number;
    double value = 0.0;
    // When parsing fails, value keeps 0.0, which the caller treats as no frequency.
    std::from_chars(first, number + length, value);
    return value;
}

// A receiver frequency that is not a finite positive number counts as absent:
// every epoch figure divides by the frequency.
void solution_frequency(const Options& options, const ReceiverInfo& rx_info, StatsFigures& f)
{
    // A manual rate is taken as given. A rate of 0 makes the expected-epochs product NaN, which
    // to_epoch_count turns into 0.
    if (options.solution_rate_override) {
        f.frequency_hz = options.solution_rate_hz;
        f.frequency_source = FrequencySource::Manual;
        return;
    }
    char soln_freq[RECEIVER_TEXT_LEN] = {};
    // The zeroed buffer and the one-byte-short copy leave the text terminated even when the
    // receiver's field is full.
    std::memcpy(soln_freq, rx_info.soln_freq, sizeof soln_freq - 1);
    if (soln_freq[0] != '\0') {
        const double hz = leading_decimal(soln_freq);
        if (std::isfinite(hz) && hz > 0.0) {
            f.frequency_hz = hz;
            f.frequency_source = FrequencySource::Receiver;
            return;
        }
    }
    f.frequency_hz = default_rate_hz;
    f.frequency_source = FrequencySource::Default;
}

uint32_t to_epoch_count(double epochs)
{
    // Written as !(x > 0) so that NaN also gives 0; counts of 2^32 - 1 and above clamp to
    // UINT32_MAX.
    if (!(epochs > 0.0)) {
        return 0;
    }
    if (epochs >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(epochs);
}

}  // namespace

StatsFigures stats_figures(const stats::Data& data, const RunSummary& run, const Options& options)
{
    StatsFigures f{};
    f.data = data;
    f.program = run.program;
    f.input_path = run.input_path;
    f.input_size = run.input_size;
    f.input_sha256 = run.input_sha256;
    f.title = options.title;
    f.heading_offset_deg = options.heading_offset_deg;
    f.receiver = run.receiver;
    f.valid_bytes = run.valid_bytes;
    f.error_bytes = run.error_bytes;
    f.error_count = run.error_count;
    f.messages = run.messages;

    f.total_bytes = run.valid_bytes + run.error_bytes;
    // The subtraction is unsigned. After a rollover, adding a week brings it back modulo 2^32: a
    // first TOW of 604799000 and a last of 1000 give 2000 ms. With no valid TOW, both ends are 0
    // and the span is 0.
    uint32_t span_ms = data.last_tow_ms - data.first_tow_ms;
    if (data.last_tow_ms < data.first_tow_ms) {
        span_ms += GPS_WEEK_MILLIS;
    }
    f.span_s = span_ms / 1000.0;

    solution_frequency(options, run.receiver, f);
    const double hz = f.frequency_hz;
    f.duration_s = f.span_s;
    if (f.span_s > 0.0 && hz > 0.0) {
        // Epochs before the first valid TOW lengthen the duration, for example 20 of them at 10 Hz
        // add 2 s, but only when there is a span.
        f.duration_s += data.msgs_before_valid_tow / hz;
    }
    // Both ends of the span count.
    f.expected_epochs = to_epoch_count(std::round(hz * (f.duration_s + 1.0 / hz)));
    return f;
}

const char* stats_frequency_label(FrequencySource source)
{
    switch (source) {
    case FrequencySource::Manual: return "(manual)";
    case FrequencySource::Receiver: return "";
    case FrequencySource::Default: return "(default)";
    }
    return "";
}

double stats_epoch_percent(uint32_t count, uint32_t expected_epochs)
{
    if (expected_epochs == 0) {
        return 0.0;
    }
    // For example, 540 of 600 expected epochs give 90.0.
    return static_cast<double>(count) / expected_epochs * 100.0;
}

uint32_t stats_all_fixes(const uint32_t (&mode_cnt)[stats::MODE_CODES])
{
    uint32_t all_fixes = 0;
    // Code 0 is left out; only codes 1 to 9 count as fixes.
    for (uint32_t code = 1; code < stats::MODE_CODES; ++code) {
        all_fixes += mode_cnt[code];
    }
    return all_fixes;
}

uint32_t stats_rtk_fixes(const uint32_t (&mode_cnt)[stats::MODE_CODES])
{
    return mode_cnt[mode_code(PositionMode::RtkFloat)] + mode_cnt[mode_code(PositionMode::RtkFixed)];
}

uint32_t stats_no_fix(uint32_t all_fixes, uint32_t expected_epochs)
{
    // Clamped at 0 because more fixes than expected epochs would wrap the unsigned difference.
    return all_fixes > expected_epochs ? 0 : expected_epochs - all_fixes;
}

}  // namespace navdigest
