// GPX 1.1 track: one track whose segments are the stretches of the run with
// a fix, a point per epoch that the KML placemark rate keeps, with the
// ellipsoidal height as ele, the UTC time, the kind of fix, the satellites
// used and the DOPs.
#pragma once

#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "writers/track_points.h"

namespace navdigest {

// The GPX fix type of a GTM position mode; null for a mode without one.
const char* gpx_fix_type(uint8_t pos_mode);

class GpxReport : public Report {
public:
    // name: of the document and the track.
    GpxReport(const Options& options, std::string name);

    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    int close() override;
    void discard() override { file_.discard(); }

private:
    TrackFollower follower_;
    const std::string name_;
    OutputFile file_;
    bool in_segment_ = false;
};

}  // namespace navdigest
