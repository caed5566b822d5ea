// What a conversion is asked to do: one record for the whole conversion, of
// which each part reads what concerns it. All fields have the values of a
// command line without options unless set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/reference.h"

namespace navdigest {

// A range of the time of week in whole seconds, [begin_s, end_s). An end
// below the begin wraps over the end of the week; equal ends select nothing.
struct TowRange {
    bool enabled = false;
    uint32_t begin_s = 0;  // 0 to 604,799
    uint32_t end_s = 0;
};

// Whether a time of week (milliseconds) lies in the range: the test used for
// the epochs, the base positions, the inertial lines and the message log.
bool tow_in_range(const TowRange& range, uint32_t tow_ms);

struct Options {
    // Output is restricted to this range of the time of week; the reports
    // then go to a sub-directory named after it.
    TowRange tow_range;
    // Position and velocity messages whose inertial-mode field is 0 (-ig) or
    // 1 (-ii) are dropped.
    bool ignore_ins_cleared = false;
    bool ignore_ins_set = false;

    // Plots coloured and filtered by the heading mode instead of the
    // position mode; their names get "-hm".
    bool heading_mode = false;
    // Added to the dual-antenna heading before it is shown, -180 to 180.
    double heading_offset_deg = 0.0;
    // Put in front of the plot titles and the statistics report's title,
    // as given ("<title> - " from the command line, at most 20 characters).
    std::string title;

    // KML placemarks kept: 0 for every epoch, else 1, 2, 5 or 10 per second.
    uint32_t kml_rate_hz = 0;
    // Base-station placemarks in the KML track.
    bool kml_show_base = false;
    // The globe viewer's own icon sets instead of the project's.
    bool kml_viewer_icons = false;

    // Optional outputs, each named after the input like the others: the track
    // as GPX (--gpx), as GeoJSON (--geojson) and as a zipped KML with its
    // icons (--kmz), and the tracking data one row per signal (--sats-csv).
    bool gpx = false;
    bool geojson = false;
    bool kmz = false;
    bool sats_csv = false;

    // The solution rate the statistics count epochs by: the receiver's
    // setting unless overridden.
    bool solution_rate_override = false;
    double solution_rate_hz = 10.0;

    // The directory the reports go to (the TOW sub-directory inside it),
    // created with its parents when missing; empty for the working directory.
    std::string output_dir;
    // The statistics also as JSON ("-stats.json"), with the input's SHA-256.
    bool stats_json = false;

    // Threads the conversion may use: 1, or 2 to write some reports (the
    // message log, the KML track, the navigation CSV) on a second thread;
    // 0 for 2 when the machine has more than one core, else 1. The reports
    // are the same.
    uint32_t threads = 0;

    // Also an HTML page of charts per log ("name.html"), and with several
    // logs an index of their pages.
    bool html = false;

    // The truth to compare every log with (--reference FILE, or
    // --reference-point LAT,LON,HEIGHT), and the longest span between two of
    // its samples that an epoch is interpolated across (--reference-max-gap;
    // 0 for twice the median interval). The reference itself is read once
    // from these before the first log and shared by every conversion; with
    // it each log also gets "name-accuracy.csv" and "name-accuracy.json".
    std::string reference_path;
    bool reference_point_given = false;
    double reference_point_lat_deg = 0.0;
    double reference_point_lon_deg = 0.0;
    double reference_point_height_m = 0.0;
    double reference_max_gap_s = 0.0;
    std::shared_ptr<const Reference> reference;
};

}  // namespace navdigest
