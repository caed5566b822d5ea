// Reading a reference trajectory from text: NMEA 0183 (GGA positions dated
// by RMC or ZDA), GPX 1.1 track points, and CSV with a header (utc, or
// gps_week and tow_s; lat_deg, lon_deg, height_m; or the navigation CSV of
// this program). Each parser takes the text line by line; the collector
// keeps the samples in time order and says what was skipped and why.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/reference.h"

namespace navdigest {

// Why a line or an epoch gave no sample; the reference is usable without it.
enum class ReferenceSkip : uint8_t {
    BadChecksum,   // an NMEA sentence whose checksum is wrong
    NoFix,         // the source says it had no position (GGA quality 0, 7, 8; Pos Mode 0)
    NoPosition,    // latitude, longitude or height missing
    NoTime,        // a GPX point without time, an NMEA position before any date (none came)
    RepeatedTime,  // the same time as the sample before
};
constexpr size_t REFERENCE_SKIP_KINDS = 5;
const char* reference_skip_text(ReferenceSkip skip);

class ReferenceCollector {
public:
    // where: "line" for text, "epoch" for a log.
    ReferenceCollector(std::string path, const char* where = "line");

    // False when the sample makes the reference unusable (a coordinate that
    // is no number or off the globe, a time before the last one).
    bool add(int64_t gps_us, double lat_deg, double lon_deg, double height_m, uint64_t at);
    void skip(ReferenceSkip why, uint64_t at);
    // Keeps the first error: "<path>:<at>: <what>" (at 0: "<path>: <what>"); returns false.
    bool fail(uint64_t at, const std::string& what);
    // The same with a line of its own that names the file.
    bool fail_as(const std::string& line);
    // The input is over: false when it gave no sample.
    bool finish();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    std::vector<ReferenceSample>& samples() { return samples_; }
    uint64_t skipped(ReferenceSkip why) const { return skips_[static_cast<size_t>(why)]; }
    uint64_t first_skipped(ReferenceSkip why) const { return first_skip_[static_cast<size_t>(why)]; }
    // What was skipped, "3 sentences with a wrong checksum (first at line
    // 17), ..."; empty when nothing was.
    std::string skipped_text() const;

private:
    std::string path_;
    const char* where_;
    std::vector<ReferenceSample> samples_;
    std::array<uint64_t, REFERENCE_SKIP_KINDS> skips_{};
    std::array<uint64_t, REFERENCE_SKIP_KINDS> first_skip_{};
    std::string error_;
};

class ReferenceParser {
public:
    explicit ReferenceParser(std::string path) : collector_(std::move(path)) {}
    virtual ~ReferenceParser() = default;
    // One line without its line end; false when the reference is unusable.
    virtual bool line(std::string_view text, uint64_t number) = 0;
    // The input is over; false when the reference is unusable.
    virtual bool finish() { return collector_.finish(); }
    ReferenceCollector& collector() { return collector_; }

protected:
    ReferenceCollector collector_;
};

enum class ReferenceKind { Unknown, Qbp, Nmea, Gpx, Csv };
// By the extension, in any case: .qbp and .qbp.json, .nmea, .gpx, .csv.
ReferenceKind reference_kind(std::string_view path);
const char* reference_kind_name(ReferenceKind kind);

// A parser for the text kinds (NMEA, GPX, CSV); null for the others.
std::unique_ptr<ReferenceParser> make_reference_parser(ReferenceKind kind, std::string path);

// Reads the file line by line into the parser; false when it cannot be read
// or the parser found it unusable (parser.collector().error() says why).
bool read_reference_text(const char* path, ReferenceParser& parser);

}  // namespace navdigest
