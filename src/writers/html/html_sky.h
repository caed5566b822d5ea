// The sky plot's data of the HTML page: per satellite its azimuth and
// elevation over time, from the SV AZ EL messages, bounded in size whatever
// the log's length.
//
// Satellites move by a degree in minutes, so a track needs few points: a
// position is kept when at least `step` passed since the satellite's last
// kept point and it changed since (or four steps passed: a geostationary
// satellite still gets a point now and then); the satellite's latest
// position is always kept at the end. When the points of all tracks exceed
// the budget, the step doubles and every track is thinned to it. Points more
// than five steps apart are not joined (the satellite was not reported).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace navdigest {

class SkyTracks {
public:
    struct Point {
        int64_t t_ms;
        int16_t az_deg;
        int8_t el_deg;
    };
    struct Track {
        const char* sys;
        uint32_t sv;
        uint32_t order;  // for sorting: constellation
        std::vector<Point> points;
        Point latest;  // the last position given, kept or not
    };

    static constexpr int64_t FIRST_STEP_MS = 30000;

    explicit SkyTracks(size_t budget = 32768) : budget_(budget) {}

    // A position of a satellite; the same satellite (sys, sv) always comes
    // with the same sys text.
    void add(const char* sys, uint32_t order, uint32_t sv, int64_t t_ms, int az_deg, int el_deg);

    // The tracks, each with its latest position as its last point, sorted by
    // constellation and satellite.
    std::vector<const Track*> finish();
    bool empty() const { return tracks_.empty(); }
    int64_t step_ms() const { return step_ms_; }
    int64_t gap_ms() const { return 5 * step_ms_; }
    size_t points() const { return points_; }

private:
    Track& track(const char* sys, uint32_t order, uint32_t sv);
    void thin();

    const size_t budget_;
    int64_t step_ms_ = FIRST_STEP_MS;
    size_t points_ = 0;
    std::vector<Track> tracks_;
    // 1 + the index into tracks_, by constellation order and satellite number; 0 for none.
    std::vector<uint32_t> index_;
};

}  // namespace navdigest
