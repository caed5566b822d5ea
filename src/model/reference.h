// The truth a receiver is compared with: a trajectory of timed positions
// (read from another receiver's log, NMEA, GPX or CSV) or one surveyed point.
// Read once before any log is converted and then only read, by every
// conversion of the batch at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace navdigest {

// One position of the truth: GPS time in microseconds since the start of
// week 0, WGS-84 latitude and longitude, height above the ellipsoid.
struct ReferenceSample {
    int64_t gps_us;
    double lat_deg;
    double lon_deg;
    double height_m;
};

enum class MatchResult : uint8_t {
    Matched,
    BeforeReference,  // earlier than the first sample
    AfterReference,   // later than the last sample
    ReferenceGap,     // between two samples farther apart than the largest gap
};

// The truth at one time.
struct ReferenceMatch {
    MatchResult result;
    double lat_deg;
    double lon_deg;
    double height_m;
    // The time between the two samples interpolated between; 0 on a sample;
    // not valid for a surveyed point.
    bool span_valid;
    double span_s;
    // The direction of travel (a unit vector east, north) where the truth
    // moves faster than MOVING_SPEED_MPS between the samples around it.
    bool moving;
    double dir_east;
    double dir_north;
};

class Reference {
public:
    static constexpr double MOVING_SPEED_MPS = 0.5;

    // A trajectory: samples in strictly increasing time (at least one).
    // max_gap_s 0 takes twice the median interval of the samples.
    Reference(std::string kind, std::string path, std::vector<ReferenceSample> samples, double max_gap_s = 0.0);
    // A surveyed point, the truth at every time.
    Reference(double lat_deg, double lon_deg, double height_m);

    // The truth at a GPS time (microseconds since week 0), linearly
    // interpolated between the two samples around it. cursor is the
    // caller's: the index found last, which makes a search in time order
    // cheap.
    ReferenceMatch at(int64_t gps_us, size_t& cursor) const;

    bool is_point() const { return point_; }
    const std::string& kind() const { return kind_; }  // "qbp", "nmea", "gpx", "csv", "point"
    const std::string& path() const { return path_; }
    const std::vector<ReferenceSample>& samples() const { return samples_; }
    double max_gap_s() const { return static_cast<double>(max_gap_us_) / 1e6; }

private:
    ReferenceMatch interpolate(size_t i, int64_t gps_us) const;
    bool direction(size_t from, ReferenceMatch& match) const;

    std::string kind_;
    std::string path_;
    std::vector<ReferenceSample> samples_;
    int64_t max_gap_us_ = 0;
    bool point_ = false;
};

// Twice the median interval of the samples (microseconds); 0 with fewer than two.
int64_t default_max_gap_us(const std::vector<ReferenceSample>& samples);

}  // namespace navdigest
