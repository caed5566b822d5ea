/*
 * Writes a GPX 1.1 track file in three steps. open creates the file and writes the XML
 * declaration, the gpx element naming the program and its version, and the name in both metadata
 * and trk. add asks the TrackFollower whether to keep an epoch and whether it starts a new
 * stretch, closes or opens trkseg elements to match, then writes one trkpt line. close ends any
 * open segment and the document. Every line ends in CR LF, and in_segment_ is the state that add
 * and close share.
 */
#include "writers/gpx.h"

#include <cmath>

#include "util/utc_text.h"
#include "util/version.h"
#include "writers/kml_text.h"
#include "writers/report_text.h"

namespace navdigest {

namespace {

// A point with every element at its longest, far below this.
constexpr size_t GPX_POINT_MAX = 512;

// GPX knows none, 2d, 3d, dgps and pps (the military signal). Every
// differential solution (DGNSS, SBAS, RTK float and fixed) is "dgps", the
// nearest value for RTK; a dead-reckoned position had no satellite fix.
constexpr const char* fix_types[] = {"none", "3d", "dgps", "dgps", "dgps", "none", "dgps"};

}  // namespace

const char* gpx_fix_type(uint8_t pos_mode)
{
    // The table is indexed by the mode code, so a code past its end gives null and add writes no
    // fix element.
    return pos_mode < std::size(fix_types) ? fix_types[pos_mode] : nullptr;
}

GpxReport::GpxReport(const Options& options, std::string name)
    : follower_(options.kml_rate_hz), name_(std::move(name))
{
}

bool GpxReport::open(const char* path)
{
    // On failure nothing is written, and close later finds no open file.
    if (!file_.create(path)) return false;
    put_format(file_,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<gpx version=\"1.1\" creator=\"%s %s\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n",
        PROGRAM_NAME, PROGRAM_VERSION);
    file_.write(" <metadata><name>");
    put_xml_text(file_, name_);
    file_.write("</name></metadata>\r\n <trk>\r\n  <name>");
    put_xml_text(file_, name_);
    file_.write("</name>\r\n");
    return true;
}

void GpxReport::add(const Epoch& e, const RecordTime& time)
{
    bool breaks = false;
    // follower_ decides from its rate whether this epoch becomes a point, and sets breaks when the
    // track must start a new segment here; a skipped epoch leaves the segment state as it was.
    if (!follower_.point(e, time, &breaks)) return;
    if (breaks && in_segment_) {
        file_.write("  </trkseg>\r\n");
        in_segment_ = false;
    }
    // The first kept point, and the first one after a break, opens a segment.
    if (!in_segment_) {
        file_.write("  <trkseg>\r\n");
        in_segment_ = true;
    }

    // The line is built in place in up to GPX_POINT_MAX bytes reserved in the file, and it joins
    // the file's text only at commit.
    TextBuilder line = file_.line(GPX_POINT_MAX);
    // Longitude 180 is -180 to GPX.
    const double lon_deg = e.lon_deg == 180.0 ? -180.0 : e.lon_deg;
    line.text("   <trkpt lat=\"").fixed(e.lat_deg, 8).text("\" lon=\"").fixed(lon_deg, 8).text("\">");
    // A height that is not finite is left out rather than written as a number GPX cannot hold.
    if (e.alt_ellips_m_valid && std::isfinite(e.alt_ellips_m)) line.text("<ele>").fixed(e.alt_ellips_m, 3).text("</ele>");
    if (time.utc_valid) line.text("<time>").to(fmt::iso_utc(line.pos(), line.end(), time.utc_ms)).text("</time>");
    if (const char* fix = gpx_fix_type(mode_code(e.pos_mode))) line.text("<fix>").text(fix).text("</fix>");
    if (e.svs_used_valid) line.text("<sat>").u32(e.svs_used).text("</sat>");
    // A DOP is written only when it is valid, finite and not negative.
    if (e.hdop_valid && std::isfinite(e.hdop) && e.hdop >= 0) line.text("<hdop>").fixed(e.hdop, 2).text("</hdop>");
    if (e.pdop_valid && std::isfinite(e.pdop) && e.pdop >= 0) line.text("<pdop>").fixed(e.pdop, 2).text("</pdop>");
    line.text("</trkpt>").crlf();
    file_.commit(line);
}

int GpxReport::close()
{
    // A report whose open failed has no document to end, but close still returns the file's close
    // result.
    if (!file_.is_open()) return file_.close();
    if (in_segment_) file_.write("  </trkseg>\r\n");
    file_.write(" </trk>\r\n</gpx>\r\n");
    return file_.close();
}

}  // namespace navdigest
