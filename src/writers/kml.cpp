#include "writers/kml.h"

#include "util/present.h"
#include "writers/kml_text.h"
#include "writers/report_text.h"

#ifndef NAVDIGEST_ICON_URL
#error "NAVDIGEST_ICON_URL must name the base URL of the default KML icons"
#endif

namespace navdigest {

namespace {

// Where the icons live: entry 0 is the globe viewer's own icon sets, entry 1
// the icons of this project (icons/), installed or hosted at a URL chosen
// when the program is built.
struct KmlIconSet {
    const char* icons_url;        // track-none.png, track-0.png .. track-15.png
    const char* target_icon_url;  // target.png
};

constexpr KmlIconSet GT_GTM_KML_Styles[2] = {
    {"https://earth.google.com/images/kml-icons/track-directional", "https://maps.google.com/mapfiles/kml/shapes"},
    {NAVDIGEST_ICON_URL, NAVDIGEST_ICON_URL},
};

}  // namespace

KmlReport::KmlReport(const Options& options)
    : output_rate_hz_(options.kml_rate_hz),
      heading_offset_deg_(options.heading_offset_deg),
      show_base_(options.kml_show_base),
      viewer_icons_(options.kml_viewer_icons)
{
}

void KmlReport::put_head(OutputFile& f)
{
    const KmlIconSet& icons = GT_GTM_KML_Styles[viewer_icons_ ? 0 : 1];
    put_format(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    put_format(f, "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    put_format(f, " <Document>\r\n");
    for (const int32_t color : kml_style_colors) {
        put_format(f, "  <Style id=\"%sLine\"><LineStyle><color>%08X</color><width>2</width></LineStyle></Style>\r\n",
            GT_UTIL_ColorToString(color), GT_UTIL_ColorToCode(color));
    }
    for (const int32_t color : kml_style_colors) {
        const char* name = GT_UTIL_ColorToString(color);
        const uint32_t code = GT_UTIL_ColorToCode(color);
        put_format(f,
            "  <Style id=\"%sStatic\"><IconStyle><Icon><href>%s/track-none.png</href></Icon><color>%08X</color>"
            "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
            "</BalloonStyle></Style>\r\n",
            name, icons.icons_url, code);
        for (uint32_t i = 0; i < GT_UTIL_GetMaxRhumbs(); ++i) {
            put_format(f,
                "  <Style id=\"%s%s\"><IconStyle><Icon><href>%s/track-%u.png</href></Icon><color>%08X</color>"
                "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
                "</BalloonStyle></Style>\r\n",
                name, GT_UTIL_GetRhumbName(i), icons.icons_url, i, code);
        }
    }
    put_format(f,
        "  <Style id=\"BasePos\"><IconStyle><Icon><href>%s/target.png</href></Icon><scale>1.5</scale></IconStyle>"
        "<BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text></BalloonStyle></Style>\r\n",
        icons.target_icon_url);
    put_format(f, "  <Folder><name>GNSS Position</name>\r\n");
}

bool KmlReport::open(const char* path)
{
    if (!file_.create(path)) return false;
    if (!track_.create_scratch(path) || !bases_.create_scratch(path)) {
        discard();
        return false;
    }
    put_head(file_);
    return true;
}

void KmlReport::epoch(const Epoch& e)
{
    if (!kml_placemark_epoch(e) || !kml_rate_keeps(output_rate_hz_, e)) return;

    const char* color_name = kml_color_name(e);
    if (first_placemark_) {
        put_format(track_,
            "   <Placemark><styleUrl>#%sLine</styleUrl><LineString><coordinates>%.8f,%.8f,%.2f %.8f,%.8f,%.2f"
            "</coordinates></LineString></Placemark>\r\n",
            color_name, prev_lon_deg_, prev_lat_deg_, prev_alt_ellips_m_, e.lon_deg, e.lat_deg, e.alt_ellips_m);
    }
    prev_lat_deg_ = e.lat_deg;
    prev_lon_deg_ = e.lon_deg;
    prev_alt_ellips_m_ = e.alt_ellips_m;

    put_format(file_, "   <Placemark>\r\n");
    if (!first_placemark_) {
        first_placemark_ = true;
        put_format(file_, "    <name>Start</name>\r\n");
    }
    put_format(file_, "    <styleUrl>#%s%s</styleUrl>", color_name, kml_direction_name(e, heading_offset_deg_));
    put_format(file_, "<Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", e.lon_deg, e.lat_deg,
        e.alt_ellips_m_valid ? e.alt_ellips_m : 0.0);
    put_kml_balloon(file_, e, heading_offset_deg_);
    put_format(file_, "   </Placemark>\r\n");
}

void KmlReport::base_position(const BasePosition& base)
{
    if (!show_base_ || !bases_filter_.take(base)) return;
    const double* lla = bases_filter_.lla();
    OutputFile& f = bases_;
    put_format(f, "   <Placemark>\r\n");
    put_format(f, "    <styleUrl>#BasePos</styleUrl><Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", lla[1],
        lla[0], lla[2]);
    put_kml_base_balloon(f, bases_filter_, base);
    put_format(f, "   </Placemark>\r\n");
}

void KmlReport::append_folder(OutputFile& part, const char* folder_name)
{
    put_format(file_, "  <Folder><name>%s</name>\r\n", folder_name);
    part.copy_to(file_);
    file_.write("  </Folder>\r\n");
}

int KmlReport::close()
{
    if (!file_.is_open()) {
        const OutputFile* failed = failed_file();
        return failed != nullptr ? failed->error() : 0;
    }
    file_.write("  </Folder>\r\n");
    append_folder(track_, "GNSS Track");
    if (bases_filter_.index() != 0) append_folder(bases_, "Base Station");
    put_kml_receiver_description(file_, receiver_);
    file_.write(" </Document>\r\n</kml>\r\n");
    // The scratch files' own errors make the document incomplete too.
    track_.close();
    bases_.close();
    file_.close();
    const OutputFile* failed = failed_file();
    return failed != nullptr ? failed->error() : 0;
}

const OutputFile* KmlReport::failed_file() const
{
    for (const OutputFile* f : {&file_, &track_, &bases_}) {
        if (f->error() != 0) return f;
    }
    return nullptr;
}

std::string KmlReport::failure() const
{
    const OutputFile* failed = failed_file();
    return failed != nullptr ? failed->failure() : std::string();
}

void KmlReport::discard()
{
    track_.discard();
    bases_.discard();
    file_.discard();
}

}  // namespace navdigest
