#include "writers/kml.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "util/fmt.h"
#include "util/geodesy.h"
#include "util/present.h"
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

// The colours of the position modes, in the order of the style table.
constexpr int32_t style_colors[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0x00FFFF};

constexpr uint8_t dr_mode = 5;
constexpr double ft_per_m = 3.28084;
constexpr double m_per_mile = 1609.34;

constexpr const char* balloon_open =
    "    <description><![CDATA[<table width=\"250\"><tr><td><p style=\"line-height:18px;\"><font face=\"Arial\">";
constexpr const char* balloon_close = "</font></p></td></tr></table>]]></description>\r\n";

void put_char(OutputFile& f, char c)
{
    f.write(&c, 1);
}

// Length of the UTF-8 sequence at s (of at most left bytes) when it is well
// formed and encodes a character that XML allows, else 0.
size_t xml_char_length(const unsigned char* s, size_t left)
{
    const uint32_t lead = s[0];
    if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    size_t n = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    constexpr uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[n] || cp > 0x10FFFF) return 0;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

// Writes a receiver text into the balloon HTML inside a CDATA section: the
// HTML's own characters are escaped, so that no text from the log becomes
// markup (and, without '>', none can end the section); bytes that XML does
// not allow there (control characters, broken UTF-8) become '?'.
void put_html_text(OutputFile& f, const char* value)
{
    const auto* s = reinterpret_cast<const unsigned char*>(value);
    size_t left = strnlen(value, GTM_RX_INFO_LEN);
    while (left != 0) {
        const char* entity = nullptr;
        switch (s[0]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default: break;
        }
        if (entity != nullptr) {
            f.write(std::string_view(entity));
            ++s;
            --left;
            continue;
        }
        const size_t n = xml_char_length(s, left);
        if (n == 0) {
            put_char(f, '?');
            ++s;
            --left;
            continue;
        }
        for (size_t i = 0; i < n; ++i) put_char(f, static_cast<char>(s[i]));
        s += n;
        left -= n;
    }
}

void put_receiver_item(OutputFile& f, const char* label, const char* value, const char* unit)
{
    put_format(f, "%s: <b>", label);
    put_html_text(f, value[0] != 0 ? value : "n/a");
    put_format(f, "%s</b><br>", unit);
}

// One decimal, rounded half up and kept within a turn.
double degrees1(double angle_deg)
{
    return GT_UTIL_KeepWithin360(std::trunc((angle_deg + 0.05) * 10.0) / 10.0);
}

// "<b>SVs Tracked:</b> %u", the constellations tracked in brackets, "<br>".
void put_tracked(TextBuilder& t, const Epoch& e)
{
    t.text("<b>SVs Tracked:</b> ").u32(e.svs_tracked);
    const bool gps = e.svs_gps_l1 != 0 || e.svs_gps_l2 != 0;
    const bool glo = e.svs_glo_g1 != 0 || e.svs_glo_g2 != 0;
    const bool gal = e.svs_gal_e1 != 0 || e.svs_gal_e2 != 0;
    const bool bds = e.svs_bds_b1 != 0 || e.svs_bds_b2 != 0;
    if (gps || glo || gal || bds) {
        t.text(" (");
        if (gps) t.text("GPS");
        if (glo) t.text(" GLO");
        if (gal) t.text(" GAL");
        if (bds) t.text(" BDS");
        if (e.svs_sbas != 0) t.text(" SBAS");
        t.chr(')');
    }
    t.text("<br>");
}

// "%.8f,%.8f,%.2f": a point's longitude, latitude and altitude.
void put_coordinates(TextBuilder& t, double lon_deg, double lat_deg, double alt_m)
{
    t.fixed(lon_deg, 8).chr(',').fixed(lat_deg, 8).chr(',').fixed(alt_m, 2);
}

}  // namespace

KmlReport::KmlReport(const Options& options)
    : output_rate_hz_(options.kml_rate_hz),
      heading_offset_deg_(options.heading_offset_deg),
      show_base_(options.kml_show_base),
      viewer_icons_(options.kml_viewer_icons),
      file_(DOCUMENT_BUFFER_SIZE)
{
}

void KmlReport::put_head(OutputFile& f)
{
    const KmlIconSet& icons = GT_GTM_KML_Styles[viewer_icons_ ? 0 : 1];
    put_format(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    put_format(f, "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    put_format(f, " <Document>\r\n");
    for (const int32_t color : style_colors) {
        put_format(f, "  <Style id=\"%sLine\"><LineStyle><color>%08X</color><width>2</width></LineStyle></Style>\r\n",
            GT_UTIL_ColorToString(color), GT_UTIL_ColorToCode(color));
    }
    for (const int32_t color : style_colors) {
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

// "    <styleUrl>#%s%s</styleUrl>": the colour of the mode, then the rhumb of
// the heading (with its offset), else of the course while moving, else Static.
void KmlReport::put_style_url(TextBuilder& t, const Epoch& e, const char* color_name) const
{
    t.text("    <styleUrl>#").text(color_name);
    if (e.hdg_deg_valid) {
        t.text(GT_UTIL_DirectionToRhumbName(GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg_)));
    } else if (e.cog_deg_valid && e.sog_mps_valid && e.sog_mps > 0) {
        t.text(GT_UTIL_DirectionToRhumbName(e.cog_deg));
    } else {
        t.text("Static");
    }
    t.text("</styleUrl>");
}

void KmlReport::put_balloon(TextBuilder& t, const Epoch& e) const
{
    t.text(balloon_open);
    const bool with_ins = e.ins_mode_valid && e.ins_mode == 1 && e.pos_mode != dr_mode;
    t.text("<b>Position Mode:</b> ").text(GT_UTIL_GnssModeToString(e.pos_mode));
    if (with_ins) t.text(" + INS");
    t.text("<br><br>");
    if (e.utc_date_valid || e.utc_time_valid) {
        t.text("<b>UTC:</b> ");
        if (e.utc_date_valid) {
            t.u32(e.utc_year).chr('-').u32_zero(e.utc_month, 2).chr('-').u32_zero(e.utc_day, 2).text("&#160;&#160;");
        }
        if (e.utc_time_valid) {
            const double sec = std::floor(e.utc_sec * 1000.0) / 1000.0;
            t.u32_zero(e.utc_hour, 2).chr(':').u32_zero(e.utc_min, 2).chr(':').fixed_zero(sec, 3, 6);
        }
        t.text("<br>");
    }
    if (e.gps_week_valid) t.text("<b>Week:</b> ").u32(e.gps_week).text(",  ");
    if (e.gps_tow_ms_valid) t.text("<b>TOW:</b> ").millis(e.gps_tow_ms).text(" s");
    if (e.gps_week_valid || e.gps_tow_ms_valid) t.text("<br>");
    t.text("<b>Lat:</b> ").fixed(e.lat_deg, 7, 10).text("&deg;, <b>Lon:</b> ").fixed(e.lon_deg, 7, 11).text("&deg;<br>");
    if (e.alt_ellips_m_valid) {
        t.text("<b>Alt (ellips):</b> ").fixed(e.alt_ellips_m, 2).text(" m (");
        t.fixed(e.alt_ellips_m * ft_per_m, 1).text(" ft)<br>");
    }
    if (e.sog_mps_valid) {
        t.text("<b>SOG:</b> ").fixed(e.sog_mps, 2).text(" m/s (").fixed(e.sog_mps * 3600.0 / 1000.0, 2);
        t.text(" km/h, ").fixed(e.sog_mps * 3600.0 / m_per_mile, 2).text(" mph)<br>");
    }
    if (e.vert_vel_mps_valid) t.text("<b>Vertical Velocity:</b> ").fixed(e.vert_vel_mps, 2).text(" m/s<br>");
    if (e.cog_deg_valid) {
        t.text("<b>COG:</b> ").fixed(degrees1(e.cog_deg), 1).text("&deg;");
        if (e.hdg_deg_valid) t.chr(',');
        t.text("&#160;&#160;");
    }
    if (e.hdg_deg_valid) {
        t.text("<b>Hdg:</b> ").fixed(degrees1(GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg_)), 1).text("&deg;");
    }
    if (e.cog_deg_valid || e.hdg_deg_valid) t.text("<br>");
    if (e.roll_deg_valid && e.pitch_deg_valid && e.yaw_deg_valid) {
        t.text("<b>Roll:</b> ").fixed(e.roll_deg, 1).text("&deg;  <b>Pitch:</b> ").fixed(e.pitch_deg, 1);
        t.text("&deg;  <b>Yaw:</b> ").fixed(e.yaw_deg, 1).text("&deg;<br>");
    }
    t.text("<br>");
    if (e.svs_tracked_valid) put_tracked(t, e);
    if (e.svs_used_valid) t.text("<b>SVs Used:</b> ").u32(e.svs_used).text("<br>");
    if (e.pdop_valid) t.text("<b>PDOP:</b> ").fixed(e.pdop, 1).text(", ");
    if (e.hdop_valid) t.text("<b>HDOP:</b> ").fixed(e.hdop, 1);
    if (e.pdop_valid || e.hdop_valid) t.text("<br>");
    if (e.ehpe_m_valid) t.text("<b>EHPE:</b> ").fixed(e.ehpe_m, 2).text(" m, ");
    if (e.evpe_m_valid) t.text("<b>EVPE:</b> ").fixed(e.evpe_m, 2).text(" m");
    if (e.ehpe_m_valid || e.evpe_m_valid) t.text("<br>");
    if (e.baseline_valid) {
        if (e.baseline_3d_m > 1000.0) {
            t.text("<b>Baseline:</b> ").fixed(e.baseline_3d_m / 1000.0, 1).text(" km (");
            t.fixed(e.baseline_3d_m / m_per_mile, 1).text(" mi)<br>");
        } else {
            t.text("<b>Baseline:</b> ").fixed(e.baseline_3d_m, 2).text(" m<br>");
        }
    }
    if (e.corr_age_s_valid) t.text("<b>Corrections Age:</b> ").fixed(e.corr_age_s, 1).text(" s");
    t.text(balloon_close);
}

bool KmlReport::rate_keeps(const Epoch& e) const
{
    if (output_rate_hz_ == 0 || !e.gps_tow_ms_valid) return true;
    const uint32_t hundredths = ((e.gps_tow_ms + 5) % 1000) / 10;
    const uint32_t period = 100 / output_rate_hz_;
    // Rates above 100 Hz keep every epoch rather than divide by zero.
    return period == 0 || hundredths % period == 0;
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
    if (!e.pos_mode_valid || !e.lat_lon_deg_valid || e.pos_mode == GTM_MODE_NO_FIX) return;
    // A position off the globe is no placemark and ends no segment.
    if (!usable_position(e)) return;
    if (!rate_keeps(e)) return;

    const char* color_name = GT_UTIL_ColorToString(static_cast<int32_t>(GT_UTIL_GnssModeToColor(e.pos_mode)));
    // The coordinates end this placemark's segment and start the next one;
    // the point has the same text unless its altitude, not valid, is taken
    // as 0.
    char coordinates[COORDINATES_MAX];
    TextBuilder here(coordinates, coordinates + sizeof coordinates);
    put_coordinates(here, e.lon_deg, e.lat_deg, e.alt_ellips_m);
    if (first_placemark_) {
        TextBuilder t(track_.reserve(SEGMENT_MAX), track_.buffer_end());
        t.text("   <Placemark><styleUrl>#").text(color_name).text("Line</styleUrl><LineString><coordinates>");
        t.text(prev_coordinates_.view()).chr(' ').text(here.view());
        t.text("</coordinates></LineString></Placemark>\r\n");
        track_.commit(t);
    }
    prev_coordinates_.clear();
    prev_coordinates_.text(here.view());

    TextBuilder t(file_.reserve(PLACEMARK_MAX), file_.buffer_end());
    t.text("   <Placemark>\r\n");
    if (!first_placemark_) {
        first_placemark_ = true;
        t.text("    <name>Start</name>\r\n");
    }
    put_style_url(t, e, color_name);
    t.text("<Point><coordinates>");
    if (e.alt_ellips_m_valid || std::bit_cast<uint64_t>(e.alt_ellips_m) == 0) {
        t.text(here.view());
    } else {
        put_coordinates(t, e.lon_deg, e.lat_deg, 0.0);
    }
    t.text("</coordinates></Point>\r\n");
    put_balloon(t, e);
    t.text("   </Placemark>\r\n");
    file_.commit(t);
}

void KmlReport::base_position(const BasePosition& base)
{
    if (!show_base_ || !base.base_pos_valid) return;
    if (!std::isfinite(base.ecef_x_m) || !std::isfinite(base.ecef_y_m) || !std::isfinite(base.ecef_z_m)) return;
    // A new placemark only when every coordinate moved.
    if (base.ecef_x_m == last_base_pos_[0] || base.ecef_y_m == last_base_pos_[1] ||
        base.ecef_z_m == last_base_pos_[2]) {
        return;
    }
    last_base_pos_[0] = base.ecef_x_m;
    last_base_pos_[1] = base.ecef_y_m;
    last_base_pos_[2] = base.ecef_z_m;
    ++base_index_;
    double lla[3] = {0.0, 0.0, 0.0};
    GT_UTIL_EcefToLla(last_base_pos_, lla);

    TextBuilder t(bases_.reserve(PLACEMARK_MAX), bases_.buffer_end());
    t.text("   <Placemark>\r\n    <styleUrl>#BasePos</styleUrl><Point><coordinates>");
    put_coordinates(t, lla[1], lla[0], lla[2]);
    t.text("</coordinates></Point>\r\n").text(balloon_open);
    t.text("<b>Base ").u32(base_index_).text("</b><br><br>");
    t.text("<b>Lat:</b> ").fixed(lla[0], 7, 10).text("&deg;, <b>Lon:</b> ").fixed(lla[1], 7, 11).text("&deg;<br>");
    t.text("<b>Alt (ellips):</b> ").fixed(lla[2], 2).text(" m (").fixed(lla[2] * ft_per_m, 1).text(" ft)<br><br>");
    t.text("<b>X:</b> ").fixed(base.ecef_x_m, 3).text(" m<br><b>Y:</b> ").fixed(base.ecef_y_m, 3);
    t.text(" m<br><b>Z:</b> ").fixed(base.ecef_z_m, 3).text(" m<br>");
    t.text(balloon_close).text("   </Placemark>\r\n");
    bases_.commit(t);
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
    if (base_index_ != 0) append_folder(bases_, "Base Station");

    const ReceiverInfo& rx = receiver_;
    if (rx.product_id[0] != 0 && rx.firmware_version[0] != 0) {
        put_format(file_, " <description><![CDATA[");
        put_receiver_item(file_, "Product", rx.product_id, "");
        put_receiver_item(file_, "Firmware", rx.firmware_version, "");
        put_receiver_item(file_, "Serial Number", rx.serial_number, "");
        put_receiver_item(file_, "Firmware Date", rx.firmware_build_date, "");
        put_receiver_item(file_, "Solution Frequency", rx.soln_freq, " Hz");
        put_format(file_, "]]></description>\r\n");
    }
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
