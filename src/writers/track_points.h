// The track that the GPX, GeoJSON and zipped KML outputs draw: which epochs
// are its points, when they were, and where the track breaks.
#pragma once

#include <cstdint>
#include <string>

#include "model/epoch_detail.h"
#include "model/options.h"
#include "model/records.h"

namespace navdigest {

// The time of an epoch from its own fields alone, for an epoch that comes
// without the assembler's record time: its UTC TIME, else its GPS time less
// the leap seconds of the table.
RecordTime record_time_of(const Epoch& e);

// The name of a track: the title given with -t (without the " - " that the
// plot titles get), else the input's base name.
std::string track_name(const Options& options, const char* base_name);

// Follows the epochs of a run and tells which are points of the track: the
// epochs that make a KML placemark (a position with a fix) and that the
// placemark rate keeps, unless their position is off the globe (bad data).
// The track breaks between two points when an epoch without a fix came
// between them, or when they lie more than gap_ms() apart (a stretch the log
// does not cover, or time running backwards). A GPS week rollover is no
// break: the time is the record time's UTC axis, or the time of week when
// that is unknown.
class TrackFollower {
public:
    explicit TrackFollower(uint32_t rate_hz) : rate_hz_(rate_hz) {}

    // Every epoch, in order, with its time. True when it is a point; *breaks
    // then tells whether the track breaks before it (false for the first).
    bool point(const Epoch& e, const RecordTime& time, bool* breaks);

    // The longest step that still joins two points: five epoch intervals,
    // and at least one interval plus one second. The interval is the shortest
    // step of 10 ms or more between two epochs seen so far (at least the
    // rate's period), 1 s while none was seen.
    int64_t gap_ms() const;

private:
    struct When {
        bool utc_valid = false;
        int64_t utc_ms = 0;
        bool tow_valid = false;
        uint32_t tow_ms = 0;
    };
    // b - a in milliseconds: on the UTC axis, else within one week.
    static bool step_ms(const When& a, const When& b, int64_t* step);

    const uint32_t rate_hz_;
    int64_t interval_ms_ = 0;  // 0 while unknown
    When last_epoch_;
    When last_point_;
    bool have_point_ = false;
    bool no_fix_since_point_ = false;
};

}  // namespace navdigest
