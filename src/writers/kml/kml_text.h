// What the KML track and the zipped KML have in common: which epochs become
// placemarks, the style names, the balloons, the base-station filter and the
// receiver description. Both documents show the same epoch the same way.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/records.h"
#include "platform/output_file.h"
#include "util/text_builder.h"

namespace navdigest {

// The colours of the position modes, in the order of the style tables.
inline constexpr int32_t kml_style_colors[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0x00FFFF};

// An epoch with a fix and a usable position (on the globe, finite) makes a
// placemark.
bool kml_placemark_epoch(const Epoch& e);
// Whether the placemark rate (0 = every epoch, else 1, 2, 5 or 10 Hz) keeps
// the epoch: those within 5 ms of a multiple of the period. An epoch without
// a time of week is always kept.
bool kml_rate_keeps(uint32_t rate_hz, const Epoch& e);

// "Red" for an SPS fix: the first part of the epoch's style ids.
const char* kml_color_name(const Epoch& e);
// The second part: the rhumb of the heading (with the offset), else of the
// course while moving, else "Static".
const char* kml_direction_name(const Epoch& e, double heading_offset_deg);

// The texts below are built in place in a file's buffer (OutputFile::reserve):
// room for a longitude, latitude and altitude ("%.8f,%.8f,%.2f") of at most
// 330 characters each; for a line segment, two of them and some 150
// characters; for a placemark, at most 23 numbers of at most 330 characters
// each and some 1500 characters around them.
inline constexpr size_t KML_COORDINATES_MAX = 1024;
inline constexpr size_t KML_SEGMENT_MAX = 2 * KML_COORDINATES_MAX + 256;
inline constexpr size_t KML_PLACEMARK_MAX = 16 * 1024;

// "%.8f,%.8f,%.2f": a point's longitude, latitude and altitude.
void put_kml_coordinates(TextBuilder& t, double lon_deg, double lat_deg, double alt_m);

// "    <description>...</description>" and CR LF: the epoch's balloon.
void put_kml_balloon(TextBuilder& t, const Epoch& e, double heading_offset_deg);

// The track as a chain of line segments between the placemarks: each
// placemark's coordinates end one segment and start the next.
class KmlTrackChain {
public:
    // Moves on to e's position and appends the segment from the previous
    // placemark to track, unless this is the first, with stamp (a time
    // stamp or nothing) after its "<Placemark>". True for the first.
    bool next(const Epoch& e, const char* color_name, std::string_view stamp, OutputFile& track);
    // The coordinates of the position moved to last, as a point: the
    // segment's text, unless its altitude, not valid, is taken as 0.
    void put_point(TextBuilder& t, const Epoch& e) const;

private:
    bool started_ = false;
    // The coordinates' texts of this position and of the previous one, in
    // turns.
    char texts_[2][KML_COORDINATES_MAX];
    size_t lengths_[2] = {0, 0};
    int here_ = 0;
};

// Base-station placemarks: a new one only when every coordinate is finite
// and moved.
class KmlBaseFilter {
public:
    // True for a position to show; it is then numbered and converted.
    bool take(const BasePosition& base);
    uint32_t index() const { return index_; }
    // Latitude, longitude (degrees) and ellipsoidal height of the last one taken.
    const double* lla() const { return lla_; }

private:
    uint32_t index_ = 0;
    double last_[3] = {0.0, 0.0, 0.0};
    double lla_[3] = {0.0, 0.0, 0.0};
};

// The base station's balloon, as the description line of its placemark.
void put_kml_base_balloon(TextBuilder& t, const KmlBaseFilter& filter, const BasePosition& base);

// " <description>...</description>" and CR LF with the receiver identity,
// when its product and firmware are known; nothing otherwise.
void put_kml_receiver_description(OutputFile& f, const ReceiverInfo& rx);

// Text as XML character data: & < > " escaped; control characters and bytes
// that are no UTF-8 become '?'.
void put_xml_text(OutputFile& f, std::string_view text);
// The length of the UTF-8 sequence at s (of at most left bytes) when it is
// well formed and encodes a character that XML and JSON allow, else 0.
size_t xml_char_length(const unsigned char* s, size_t left);

}  // namespace navdigest
