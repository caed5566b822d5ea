// GeoJSON (RFC 7946) track: a FeatureCollection of LineStrings, one per
// stretch of the track in one position mode, with the mode and the UTC times
// of its first and last point. A line starts where the one before it ended
// (a stretch is drawn up to each of its points, as the KML track colours a
// segment by its later point) unless the track broke there; a stretch of a
// single point after a break is a Point feature.
#pragma once

#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "writers/track_points.h"

namespace navdigest {

class GeoJsonReport : public Report {
public:
    // name: the collection's "name" member.
    GeoJsonReport(const Options& options, std::string name);

    bool open(const char* path) override;
    uint32_t streams() const override { return STREAM_TIME; }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override { add(epoch, *detail.time); }
    void epoch(const Epoch& epoch) override { add(epoch, record_time_of(epoch)); }
    int close() override;
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    struct Vertex {
        double lon_deg;
        double lat_deg;
        bool alt_valid;
        double alt_m;
        bool time_valid;
        int64_t utc_ms;
    };
    void add(const Epoch& e, const RecordTime& time);
    void put_vertex(const Vertex& v);
    void begin_line();
    void end_feature();

    TrackFollower follower_;
    const std::string name_;
    OutputFile file_;
    uint64_t features_ = 0;
    // The feature in progress: its mode, vertex count and first vertex. Its
    // text is begun at the second vertex, when it is known to be a line.
    bool in_feature_ = false;
    PositionMode mode_ = PositionMode::NoFix;
    uint64_t vertices_ = 0;
    Vertex first_{};
    bool have_last_ = false;
    Vertex last_{};  // the last point of the track
};

}  // namespace navdigest
