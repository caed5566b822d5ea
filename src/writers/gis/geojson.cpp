/*
 * Streams a GeoJSON FeatureCollection of the kept track points. The constructor gives the follower
 * the KML rate, and write_head opens the collection. add takes each point the follower keeps and
 * extends the current feature, or ends it and starts a new one on a break or a change of mode.
 * write_tail ends the last feature and closes the array. A feature's text starts only at its
 * second vertex, because until then it may still end up as a Point.
 */
#include "writers/gis/geojson.h"

#include <cmath>

#include "util/json_text.h"
#include "util/present.h"
#include "util/utc_text.h"

namespace navdigest {

namespace {

constexpr size_t GEOJSON_PIECE_MAX = 512;

TextBuilder& put_time(TextBuilder& t, bool valid, int64_t utc_ms)
{
    // An unknown time is written as JSON null.
    if (!valid) return t.text("null");
    return t.chr('"').to(fmt::iso_utc(t.pos(), t.end(), utc_ms)).chr('"');
}

}  // namespace

GeoJsonReport::GeoJsonReport(const Options& options, std::string name)
    : follower_(options.kml_rate_hz), name_(std::move(name))
{
}

void GeoJsonReport::write_head()
{
    std::string head = "{\"type\":\"FeatureCollection\",\"name\":";
    json_string(head, name_);
    head += ",\"features\":[";
    file_.write(head);
}

void GeoJsonReport::put_vertex(const Vertex& v)
{
    TextBuilder t = file_.line(GEOJSON_PIECE_MAX);
    t.chr('[').fixed(v.lon_deg, 8).chr(',').fixed(v.lat_deg, 8);
    if (v.alt_valid) t.chr(',').fixed(v.alt_m, 3);
    t.chr(']');
    file_.commit(t);
}

void GeoJsonReport::begin_line()
{
    // Every feature but the first is preceded by a comma, decided by the count of features
    // written.
    file_.write(features_ != 0 ? ",\r\n" : "\r\n");
    file_.write("{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\r\n");
    put_vertex(first_);
}

void GeoJsonReport::end_feature()
{
    if (!in_feature_) return;
    in_feature_ = false;
    // A single-vertex feature never reached begin_line, so its whole Point geometry is written
    // here.
    if (vertices_ == 1) {
        file_.write(features_ != 0 ? ",\r\n" : "\r\n");
        file_.write("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":");
        put_vertex(first_);
        file_.write("}");
    } else {
        // Closes the coordinates array and the geometry object; the properties follow.
        file_.write("\r\n]}");
    }
    ++features_;
    TextBuilder t = file_.line(GEOJSON_PIECE_MAX);
    t.text(",\"properties\":{\"mode\":\"").text(mode_name(mode_)).text("\",\"mode_code\":").u32(mode_code(mode_));
    t.text(",\"start\":");
    put_time(t, first_.time_valid, first_.utc_ms);
    t.text(",\"end\":");
    put_time(t, last_.time_valid, last_.utc_ms);
    t.text(",\"points\":").u64(vertices_).text("}}");
    file_.commit(t);
}

void GeoJsonReport::add(const Epoch& e, const RecordTime& time)
{
    bool breaks = false;
    if (!follower_.point(e, time, &breaks)) return;

    Vertex v{};
    v.lon_deg = e.lon_deg;
    v.lat_deg = e.lat_deg;
    // A non-finite altitude is left out, because JSON has no value for NaN or infinity.
    v.alt_valid = e.alt_ellips_m_valid && std::isfinite(e.alt_ellips_m);
    v.alt_m = e.alt_ellips_m;
    v.time_valid = time.utc_valid;
    v.utc_ms = time.utc_ms;

    // A new mode goes on from the last point unless the track broke there.
    const bool joined = have_last_ && !breaks;
    if (in_feature_ && (breaks || e.pos_mode != mode_)) end_feature();
    if (!in_feature_) {
        in_feature_ = true;
        mode_ = e.pos_mode;
        vertices_ = 0;
        // A joined feature starts with the previous feature's last vertex as its first, so v is
        // already its second and the line text begins at once.
        if (joined) {
            first_ = last_;
            vertices_ = 1;
        } else {
            first_ = v;
        }
    }
    // The second vertex begins the line, writing the stored first vertex ahead of v.
    if (vertices_ == 1) begin_line();
    if (vertices_ >= 1) {
        file_.write(",\r\n");
        put_vertex(v);
    }
    ++vertices_;
    last_ = v;
    have_last_ = true;
}

void GeoJsonReport::write_tail()
{
    // This does nothing when no feature is open.
    end_feature();
    file_.write("\r\n]}\r\n");
}

}  // namespace navdigest
