// How far a receiver's positions lie from the truth: the error of one epoch
// in the local east/north/up frame at the true position, and the figures of
// all matched epochs and of each fix mode, in memory that does not grow with
// the log (util/percentile_histogram.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/epoch_detail.h"
#include "model/records.h"
#include "model/reference.h"
#include "util/percentile_histogram.h"

namespace navdigest {

// An epoch that is compared with the truth: one with a fix (any position
// mode but no fix) and a usable position.
bool has_fix(const Epoch& epoch);
// The GPS time of a record in microseconds since week 0; false without a
// week and a time of week.
bool record_gps_us(const RecordTime& time, int64_t& gps_us);

// Receiver minus truth, metres. Up, 3-D are known only when the receiver
// gave a height; along and cross only where the truth moves. Along is
// positive ahead, cross positive to the right of the direction of travel.
struct EpochError {
    double east_m;
    double north_m;
    double horizontal_m;
    bool up_valid;
    double up_m;
    double three_d_m;
    bool along_valid;
    double along_m;
    double cross_m;
};

EpochError epoch_error(double lat_deg, double lon_deg, bool height_valid, double height_m, const ReferenceMatch& truth);

// An epoch compared with the truth at its time.
struct EpochComparison {
    int64_t gps_us;
    ReferenceMatch truth;
    EpochError error;  // when truth.result is Matched
};
// False for an epoch that is not compared: without a fix, a usable position
// or a GPS time. cursor: the caller's, for Reference::at().
bool compare_epoch(const Reference& reference, size_t& cursor, const Epoch& epoch, const RecordTime& time,
                   EpochComparison& out);

// Mean and root mean square of a signed quantity.
struct MeanRms {
    uint64_t count = 0;
    double sum = 0.0;
    double sum_sq = 0.0;
    void add(double v)
    {
        ++count;
        sum += v;
        sum_sq += v * v;
    }
    double mean() const;  // NaN without values
    double rms() const;
};

// A magnitude (horizontal, vertical, 3-D): mean, RMS, percentiles, maximum.
struct Magnitude {
    MeanRms moments;
    PercentileHistogram histogram;
    void add(double v)
    {
        moments.add(v);
        histogram.add(v);
    }
};

struct AccuracyGroup {
    Magnitude horizontal;
    Magnitude vertical;  // |up|
    Magnitude three_d;
    MeanRms east;
    MeanRms north;
    MeanRms up;
    MeanRms along;
    MeanRms cross;
    uint64_t with_ehpe = 0;    // epochs for which the receiver gave its EHPE
    uint64_t beyond_ehpe = 0;  // of those, the horizontal error was larger

    void add(const EpochError& error, bool ehpe_valid, double ehpe_m);
    double twice_drms() const;        // 2 x the horizontal RMS; NaN without values
    double beyond_ehpe_share() const;  // 0 to 1; NaN without an EHPE
};

// The position modes that have a group of their own: the codes of the
// statistics (0 to 9); a higher code counts in the whole only.
constexpr uint32_t ACCURACY_MODES = 10;

class AccuracyAccumulator {
public:
    // An epoch with a fix and a usable position at a known time, and what
    // the reference said of it.
    void add(uint8_t mode, MatchResult result, const EpochError& error, bool ehpe_valid, double ehpe_m);

    uint64_t with_fix() const { return with_fix_; }
    uint64_t matched() const { return all_.horizontal.moments.count; }
    uint64_t unmatched(MatchResult reason) const { return unmatched_[static_cast<size_t>(reason)]; }
    const AccuracyGroup& all() const { return all_; }
    // Null for a mode without a matched epoch.
    const AccuracyGroup* mode(uint32_t code) const { return code < ACCURACY_MODES ? modes_[code].get() : nullptr; }

private:
    uint64_t with_fix_ = 0;
    std::array<uint64_t, 4> unmatched_{};
    AccuracyGroup all_;
    std::array<std::unique_ptr<AccuracyGroup>, ACCURACY_MODES> modes_;
};

// What the accuracy of a log tells its batch (the console, a summary).
struct AccuracyHeadline {
    bool present = false;  // a reference was given and the log converted
    uint64_t with_fix = 0;
    uint64_t matched = 0;
    uint64_t before = 0;  // not matched: before the reference, after it, in a gap
    uint64_t after = 0;
    uint64_t gap = 0;
    double horizontal_p50_m = 0.0;  // NaN without a matched epoch
    double horizontal_p95_m = 0.0;
    double vertical_p95_m = 0.0;
};

}  // namespace navdigest
