/*
 * Loads the reference that accuracy figures are measured against: either a single point given in
 * the options or a log read into GPS-timed position samples. QBP logs, binary or JSON lines, pass
 * through the same frame scanner or line reader, message hub and epoch assembler as a normal
 * reading. ReferenceEpochs then turns each detailed epoch into a sample in a ReferenceCollector.
 * Other kinds go through a reference parser that brings its own collector. The result carries the
 * shared reference with a one-line summary, or an error text, or neither when no reference was
 * asked for.
 */
#include "frontend/reference_load.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "model/accuracy.h"
#include "model/assembler.h"
#include "model/reference_read.h"
#include "platform/input_file.h"
#include "protocol/counters.h"
#include "protocol/frame_scanner.h"
#include "protocol/json_lines.h"
#include "protocol/message_hub.h"
#include "util/gnss_time.h"
#include "util/utc_text.h"

namespace navdigest {

namespace {

// Every epoch of a reference log with a fix, a usable position, a height and
// a GPS time becomes a sample.
class ReferenceEpochs : public EpochSink {
public:
    explicit ReferenceEpochs(ReferenceCollector& collector) : collector_(collector) {}

    void epoch(const Epoch&) override {}
    // number_ counts every detailed epoch, skipped or not, so collector skips and samples refer to
    // the epoch's ordinal in the log. The checks run in the order fix, time, height, and an epoch
    // lacking several is skipped for the first.
    void epoch_detail(const Epoch& e, const EpochDetail& detail) override
    {
        ++number_;
        if (!ok_) return;
        if (!has_fix(e)) {
            collector_.skip(ReferenceSkip::NoFix, number_);
            return;
        }
        int64_t gps_us = 0;
        if (!record_gps_us(*detail.time, gps_us)) {
            collector_.skip(ReferenceSkip::NoTime, number_);
            return;
        }
        if (!e.alt_ellips_m_valid) {
            collector_.skip(ReferenceSkip::NoPosition, number_);
            return;
        }
        // Once add fails, ok_ stays false: later epochs are ignored and both read loops in
        // read_qbp stop.
        ok_ = collector_.add(gps_us, e.lat_deg, e.lon_deg, e.alt_ellips_m, number_);
    }
    bool ok() const { return ok_; }

private:
    ReferenceCollector& collector_;
    uint64_t number_ = 0;
    bool ok_ = true;
};

bool read_qbp(const std::string& path, ReferenceCollector& collector)
{
    InputFile input;
    if (!input.open(path.c_str())) return collector.fail_as(input.failure());
    const Options options;
    ReferenceEpochs epochs(collector);
    EpochAssembler assembler(options, epochs);
    MessageCounters counters;
    MessageHub hub(options, assembler, counters);
    // Only the time stream is requested, as nothing else of the assembler's output is used.
    assembler.provide(STREAM_TIME);

    // A case-insensitive ".json" suffix after at least one more character picks the line reader.
    // "track.qbp.JSON" reads as JSON, while a bare ".json" of five characters is read as binary.
    const bool json = path.size() > 5 && strcasecmp(path.c_str() + path.size() - 5, ".json") == 0;
    if (json) {
        auto reader = std::make_unique<JsonLineReader>();
        JsonMessage message;
        while (epochs.ok() && input.read_line(reader->line(), JsonLineReader::LINE_LEN)) {
            if (reader->parse(message) == JsonLineReader::Result::Message) hub.json_message(message);
        }
    } else {
        auto scanner = std::make_unique<FrameScanner>();
        ScanItem item;
        while (epochs.ok()) {
            const std::span<uint8_t> space = scanner->space();
            const size_t got = input.read(space.data(), space.size());
            if (got == 0) break;
            scanner->add(static_cast<uint32_t>(got));
            // Bad-data items are dropped without counting or reporting; only frames reach the hub.
            while (scanner->next(item))
                if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
        }
        while (epochs.ok() && scanner->next_at_end(item))
            if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
    }
    // Runs even after a read error or a failed add. The error checks come after it, and a read
    // error is reported before the collector's own failure.
    assembler.end();
    if (input.error() != 0) return collector.fail_as(input.failure());
    if (!epochs.ok()) return false;
    return collector.finish();
}

std::string number_text(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string utc_text(int64_t gps_us)
{
    char text[fmt::ISO_UTC_LEN + 1];
    *fmt::iso_utc(text, text + fmt::ISO_UTC_LEN, gps_us_to_unix_ms(gps_us)) = '\0';
    return text;
}

}  // namespace

// A reference point in the options takes precedence over a reference path. With neither, the load
// comes back holding no reference and no error.
ReferenceLoad load_reference(const Options& options)
{
    ReferenceLoad load;
    if (options.reference_point_given) {
        load.reference = std::make_shared<const Reference>(options.reference_point_lat_deg,
                                                           options.reference_point_lon_deg,
                                                           options.reference_point_height_m);
        load.summary = "Reference point: latitude " + number_text(options.reference_point_lat_deg, 9) +
                       ", longitude " + number_text(options.reference_point_lon_deg, 9) + ", height " +
                       number_text(options.reference_point_height_m, 4) + " m";
        return load;
    }
    if (options.reference_path.empty()) return load;

    const std::string& path = options.reference_path;
    const ReferenceKind kind = reference_kind(path);
    ReferenceCollector qbp_collector(path, "epoch");
    std::unique_ptr<ReferenceParser> parser = make_reference_parser(kind, path);
    // A text reference fills its parser's collector; a QBP log fills qbp_collector, whose skips
    // and errors are counted per "epoch".
    ReferenceCollector* collector = parser ? &parser->collector() : &qbp_collector;
    bool ok = false;
    if (kind == ReferenceKind::Unknown) {
        load.error = path + ": unknown kind of reference: the name ends in none of .qbp, .qbp.json, .nmea, .gpx, .csv";
        return load;
    }
    ok = parser ? read_reference_text(path.c_str(), *parser) : read_qbp(path, qbp_collector);
    if (!ok) {
        load.error = collector->error();
        return load;
    }
    // The samples are moved out of the collector into the shared Reference, which also keeps the
    // allowed interpolation gap.
    auto reference = std::make_shared<const Reference>(reference_kind_name(kind), path,
                                                       std::move(collector->samples()), options.reference_max_gap_s);
    const std::vector<ReferenceSample>& samples = reference->samples();
    load.summary = "Reference " + path + ": " + std::to_string(samples.size()) + " positions from " +
                   utc_text(samples.front().gps_us) + " to " + utc_text(samples.back().gps_us) +
                   ", interpolated across gaps up to " + number_text(reference->max_gap_s(), 3) + " s";
    // The skip list is added only when the collector reports any skips.
    if (const std::string skipped = collector->skipped_text(); !skipped.empty()) load.summary += "; skipped: " + skipped;
    load.reference = std::move(reference);
    return load;
}

}  // namespace navdigest
