// GPX 1.1 track: one track whose segments are the stretches of the run with
// a fix, a point per epoch that the KML placemark rate keeps, with the
// ellipsoidal height as ele, the UTC time, the kind of fix, the satellites
// used and the DOPs.
#pragma once

#include <string>

#include "model/file_report.h"
#include "model/options.h"
#include "writers/track_points.h"

namespace navdigest {

// The GPX fix type of a GTM position mode; null for a mode without one.
const char* gpx_fix_type(uint8_t pos_mode);

class GpxReport : public FileReport {
public:
    // name: of the document and the track.
    GpxReport(const Options& options, std::string name);

    // The epochs come with their record time (a UTC time for every epoch
    // with a GPS or UTC time, across week rollovers).
    uint32_t streams() const override { return STREAM_TIME; }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override { add(epoch, *detail.time); }
    void epoch(const Epoch& epoch) override { add(epoch, record_time_of(epoch)); }

private:
    void write_head() override;
    void write_tail() override;
    void add(const Epoch& e, const RecordTime& time);

    TrackFollower follower_;
    const std::string name_;
    bool in_segment_ = false;
};

}  // namespace navdigest
