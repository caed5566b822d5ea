// The track that the GPX, GeoJSON and zipped KML outputs draw: which epochs
// are its points, when they were, and where the track breaks.
#pragma once

#include <cstdint>
#include <string>

#include "model/options.h"
#include "model/records.h"

namespace navdigest {

// The UTC time of an epoch in milliseconds since 1970: its own UTC date and
// time when the receiver gave both (milliseconds cut as the other reports cut
// them), else its GPS week and time of week less the leap seconds. False
// when it has neither.
bool epoch_utc_ms(const Epoch& e, int64_t* unix_ms);

// The name of a track: the title given with -t (without the " - " that the
// plot titles get), else the input's base name.
std::string track_name(const Options& options, const char* base_name);

// Follows the epochs of a run and tells which are points of the track: the
// epochs that make a KML placemark (a position with a fix) and that the
// placemark rate keeps, unless their position is off the globe (bad data). The track breaks between two points when an epoch
// without a fix came between them, or when they lie more than gap_ms()
// apart in GPS time (a stretch the log does not cover, or time running
// backwards). A GPS week rollover is no break.
class TrackFollower {
public:
    explicit TrackFollower(uint32_t rate_hz) : rate_hz_(rate_hz) {}

    // Every epoch, in order. True when it is a point; *breaks then tells
    // whether the track breaks before it (false for the first point).
    bool point(const Epoch& e, bool* breaks);

    // The longest step that still joins two points: five epoch intervals,
    // and at least one interval plus one second. The interval is the shortest
    // step of 10 ms or more between two epochs seen so far (at least the
    // rate's period), 1 s while none was seen.
    int64_t gap_ms() const;

private:
    struct GpsTime {
        bool valid = false;
        bool week_valid = false;
        uint32_t week = 0;
        uint32_t tow_ms = 0;
    };
    static GpsTime time_of(const Epoch& e);
    // b - a in milliseconds; across an unknown week, taken within one week.
    static int64_t step_ms(const GpsTime& a, const GpsTime& b);

    const uint32_t rate_hz_;
    int64_t interval_ms_ = 0;  // 0 while unknown
    GpsTime last_epoch_;
    GpsTime last_point_;
    bool have_point_ = false;
    bool no_fix_since_point_ = false;
};

}  // namespace navdigest
