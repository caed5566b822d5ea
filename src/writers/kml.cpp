#include "writers/kml.h"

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

void put_tracked(OutputFile& f, const Epoch& e)
{
    put_format(f, "<b>SVs Tracked:</b> %u", unsigned{e.svs_tracked});
    const bool gps = e.svs_gps_l1 != 0 || e.svs_gps_l2 != 0;
    const bool glo = e.svs_glo_g1 != 0 || e.svs_glo_g2 != 0;
    const bool gal = e.svs_gal_e1 != 0 || e.svs_gal_e2 != 0;
    const bool bds = e.svs_bds_b1 != 0 || e.svs_bds_b2 != 0;
    if (gps || glo || gal || bds) {
        put_format(f, " (%s%s%s%s%s)", gps ? "GPS" : "", glo ? " GLO" : "", gal ? " GAL" : "", bds ? " BDS" : "",
            e.svs_sbas != 0 ? " SBAS" : "");
    }
    put_format(f, "<br>");
}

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

void KmlReport::put_style_url(OutputFile& f, const Epoch& e, const char* color_name)
{
    if (e.hdg_deg_valid) {
        const double hdg_deg = GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg_);
        put_format(f, "    <styleUrl>#%s%s</styleUrl>", color_name, GT_UTIL_DirectionToRhumbName(hdg_deg));
    } else if (e.cog_deg_valid && e.sog_mps_valid && e.sog_mps > 0) {
        put_format(f, "    <styleUrl>#%s%s</styleUrl>", color_name, GT_UTIL_DirectionToRhumbName(e.cog_deg));
    } else {
        put_format(f, "    <styleUrl>#%sStatic</styleUrl>", color_name);
    }
}

void KmlReport::put_balloon(OutputFile& f, const Epoch& e)
{
    put_format(f, "%s", balloon_open);
    const bool with_ins = e.ins_mode_valid && e.ins_mode == 1 && e.pos_mode != dr_mode;
    put_format(f, "<b>Position Mode:</b> %s%s<br><br>", GT_UTIL_GnssModeToString(e.pos_mode), with_ins ? " + INS" : "");
    if (e.utc_date_valid || e.utc_time_valid) {
        put_format(f, "<b>UTC:</b> ");
        if (e.utc_date_valid) {
            put_format(f, "%u-%02u-%02u&#160;&#160;", unsigned{e.utc_year}, unsigned{e.utc_month}, unsigned{e.utc_day});
        }
        if (e.utc_time_valid) {
            const double sec = std::floor(e.utc_sec * 1000.0) / 1000.0;
            put_format(f, "%02u:%02u:%06.3f", unsigned{e.utc_hour}, unsigned{e.utc_min}, sec);
        }
        put_format(f, "<br>");
    }
    if (e.gps_week_valid) put_format(f, "<b>Week:</b> %u,  ", e.gps_week);
    if (e.gps_tow_ms_valid) put_format(f, "<b>TOW:</b> %.3f s", e.gps_tow_ms / 1000.0);
    if (e.gps_week_valid || e.gps_tow_ms_valid) put_format(f, "<br>");
    put_format(f, "<b>Lat:</b> %10.7f&deg;, <b>Lon:</b> %11.7f&deg;<br>", e.lat_deg, e.lon_deg);
    if (e.alt_ellips_m_valid) {
        put_format(f, "<b>Alt (ellips):</b> %.2f m (%.1f ft)<br>", e.alt_ellips_m, e.alt_ellips_m * ft_per_m);
    }
    if (e.sog_mps_valid) {
        put_format(f, "<b>SOG:</b> %.2f m/s (%.2f km/h, %.2f mph)<br>", e.sog_mps, e.sog_mps * 3600.0 / 1000.0,
            e.sog_mps * 3600.0 / m_per_mile);
    }
    if (e.vert_vel_mps_valid) put_format(f, "<b>Vertical Velocity:</b> %.2f m/s<br>", e.vert_vel_mps);
    if (e.cog_deg_valid) put_format(f, "<b>COG:</b> %.1f&deg;%s&#160;&#160;", degrees1(e.cog_deg), e.hdg_deg_valid ? "," : "");
    if (e.hdg_deg_valid) {
        put_format(f, "<b>Hdg:</b> %.1f&deg;", degrees1(GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg_)));
    }
    if (e.cog_deg_valid || e.hdg_deg_valid) put_format(f, "<br>");
    if (e.roll_deg_valid && e.pitch_deg_valid && e.yaw_deg_valid) {
        put_format(f, "<b>Roll:</b> %.1f&deg;  <b>Pitch:</b> %.1f&deg;  <b>Yaw:</b> %.1f&deg;<br>", e.roll_deg,
            e.pitch_deg, e.yaw_deg);
    }
    put_format(f, "<br>");
    if (e.svs_tracked_valid) put_tracked(f, e);
    if (e.svs_used_valid) put_format(f, "<b>SVs Used:</b> %u<br>", unsigned{e.svs_used});
    if (e.pdop_valid) put_format(f, "<b>PDOP:</b> %.1f, ", e.pdop);
    if (e.hdop_valid) put_format(f, "<b>HDOP:</b> %.1f", e.hdop);
    if (e.pdop_valid || e.hdop_valid) put_format(f, "<br>");
    if (e.ehpe_m_valid) put_format(f, "<b>EHPE:</b> %.2f m, ", e.ehpe_m);
    if (e.evpe_m_valid) put_format(f, "<b>EVPE:</b> %.2f m", e.evpe_m);
    if (e.ehpe_m_valid || e.evpe_m_valid) put_format(f, "<br>");
    if (e.baseline_valid) {
        if (e.baseline_3d_m > 1000.0) {
            put_format(f, "<b>Baseline:</b> %.1f km (%.1f mi)<br>", e.baseline_3d_m / 1000.0, e.baseline_3d_m / m_per_mile);
        } else {
            put_format(f, "<b>Baseline:</b> %.2f m<br>", e.baseline_3d_m);
        }
    }
    if (e.corr_age_s_valid) put_format(f, "<b>Corrections Age:</b> %.1f s", e.corr_age_s);
    put_format(f, "%s", balloon_close);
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
    put_style_url(file_, e, color_name);
    put_format(file_, "<Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", e.lon_deg, e.lat_deg,
        e.alt_ellips_m_valid ? e.alt_ellips_m : 0.0);
    put_balloon(file_, e);
    put_format(file_, "   </Placemark>\r\n");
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

    OutputFile& f = bases_;
    put_format(f, "   <Placemark>\r\n");
    put_format(f, "    <styleUrl>#BasePos</styleUrl><Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", lla[1],
        lla[0], lla[2]);
    put_format(f, "%s", balloon_open);
    put_format(f, "<b>Base %u</b><br><br>", base_index_);
    put_format(f, "<b>Lat:</b> %10.7f&deg;, <b>Lon:</b> %11.7f&deg;<br>", lla[0], lla[1]);
    put_format(f, "<b>Alt (ellips):</b> %.2f m (%.1f ft)<br><br>", lla[2], lla[2] * ft_per_m);
    put_format(f, "<b>X:</b> %.3f m<br><b>Y:</b> %.3f m<br><b>Z:</b> %.3f m<br>", base.ecef_x_m, base.ecef_y_m,
        base.ecef_z_m);
    put_format(f, "%s", balloon_close);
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
