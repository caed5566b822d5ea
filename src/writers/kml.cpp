#include "writers/kml.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "model/assembler.h"
#include "util/fmt.h"
#include "util/geodesy.h"
#include "util/present.h"

#ifndef NAVDIGEST_ICON_URL
#error "NAVDIGEST_ICON_URL must name the base URL of the default KML icons"
#endif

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

FILE* kml_file = nullptr;
// Line segments and base-station placemarks wait in anonymous temporary
// files until Close joins them to the document: nothing named is left in
// the working directory, and two conversions never share them.
FILE* kml_track_file = nullptr;
FILE* kml_base_file = nullptr;
KML_Options kml_options;
uint8_t FirstPlacemark = 0;
uint32_t BaseIndex = 0;
double LastBasePos[3] = {0.0, 0.0, 0.0};
double prev_lat_deg = 0.0;
double prev_lon_deg = 0.0;
double prev_alt_ellips_m = 0.0;

// Text is rendered into this buffer and written in one piece.
struct TextSink {
    FILE* file;
    size_t len;
    char buf[16384];
};
TextSink text;

// Room kept free for the next item: every item (at most three numbers of up
// to 330 characters and a literal) is shorter, so none is ever cut.
constexpr size_t item_reserve = 2048;

void Begin(FILE* file)
{
    text.file = file;
    text.len = 0;
}

void Flush()
{
    if (text.len != 0) std::fwrite(text.buf, 1, text.len, text.file);
    text.len = 0;
}

__attribute__((format(printf, 1, 2))) void Put(const char* format, ...)
{
    if (sizeof text.buf - text.len < item_reserve) Flush();
    char* const start = text.buf + text.len;
    va_list args;
    va_start(args, format);
    char* const end = GT_UTIL_FmtV(start, text.buf + sizeof text.buf, format, args);
    va_end(args);
    text.len += static_cast<size_t>(end - start);
}

void PutChar(char c)
{
    if (text.len + 1 >= sizeof text.buf) Flush();
    text.buf[text.len++] = c;
}

// Length of the UTF-8 sequence at s (of at most left bytes) when it is well
// formed and encodes a character that XML allows, else 0.
size_t XmlCharLength(const unsigned char* s, size_t left)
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
    static const uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[n] || cp > 0x10FFFF) return 0;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

// Writes a receiver text inside a CDATA section. A "]]>" in it would end the
// section, so it is split over two sections; bytes that XML does not allow
// there (control characters, broken UTF-8) become '?'.
void PutCdataText(const char* value)
{
    const auto* s = reinterpret_cast<const unsigned char*>(value);
    size_t left = strnlen(value, GTM_RX_INFO_LEN);
    while (left != 0) {
        if (left >= 3 && s[0] == ']' && s[1] == ']' && s[2] == '>') {
            Put("]]]]><![CDATA[>");
            s += 3;
            left -= 3;
            continue;
        }
        const size_t n = XmlCharLength(s, left);
        if (n == 0) {
            PutChar('?');
            ++s;
            --left;
            continue;
        }
        for (size_t i = 0; i < n; ++i) PutChar(static_cast<char>(s[i]));
        s += n;
        left -= n;
    }
}

void PutReceiverItem(const char* label, const char* value, const char* unit)
{
    Put("%s: <b>", label);
    PutCdataText(value[0] != 0 ? value : "n/a");
    Put("%s</b><br>", unit);
}

void CloseFiles()
{
    if (kml_file) std::fclose(kml_file);
    if (kml_track_file) std::fclose(kml_track_file);
    if (kml_base_file) std::fclose(kml_base_file);
    kml_file = nullptr;
    kml_track_file = nullptr;
    kml_base_file = nullptr;
}

void PutHead()
{
    const KmlIconSet& icons = GT_GTM_KML_Styles[kml_options.viewer_icons ? 0 : 1];
    Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    Put("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    Put(" <Document>\r\n");
    for (const int32_t color : style_colors) {
        Put("  <Style id=\"%sLine\"><LineStyle><color>%08X</color><width>2</width></LineStyle></Style>\r\n",
            GT_UTIL_ColorToString(color), GT_UTIL_ColorToCode(color));
    }
    for (const int32_t color : style_colors) {
        const char* name = GT_UTIL_ColorToString(color);
        const uint32_t code = GT_UTIL_ColorToCode(color);
        Put("  <Style id=\"%sStatic\"><IconStyle><Icon><href>%s/track-none.png</href></Icon><color>%08X</color>"
            "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
            "</BalloonStyle></Style>\r\n",
            name, icons.icons_url, code);
        for (uint32_t i = 0; i < GT_UTIL_GetMaxRhumbs(); ++i) {
            Put("  <Style id=\"%s%s\"><IconStyle><Icon><href>%s/track-%u.png</href></Icon><color>%08X</color>"
                "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
                "</BalloonStyle></Style>\r\n",
                name, GT_UTIL_GetRhumbName(i), icons.icons_url, i, code);
        }
    }
    Put("  <Style id=\"BasePos\"><IconStyle><Icon><href>%s/target.png</href></Icon><scale>1.5</scale></IconStyle>"
        "<BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text></BalloonStyle></Style>\r\n",
        icons.target_icon_url);
    Put("  <Folder><name>GNSS Position</name>\r\n");
}

void PutStyleUrl(const GTM_DataSet& d, const char* color_name)
{
    if (d.hdg_deg_valid) {
        const double hdg_deg = GT_UTIL_KeepWithin360(d.hdg_deg + kml_options.heading_offset_deg);
        Put("    <styleUrl>#%s%s</styleUrl>", color_name, GT_UTIL_DirectionToRhumbName(hdg_deg));
    } else if (d.cog_deg_valid && d.sog_mps_valid && d.sog_mps > 0) {
        Put("    <styleUrl>#%s%s</styleUrl>", color_name, GT_UTIL_DirectionToRhumbName(d.cog_deg));
    } else {
        Put("    <styleUrl>#%sStatic</styleUrl>", color_name);
    }
}

// One decimal, rounded half up and kept within a turn.
double Degrees1(double angle_deg)
{
    return GT_UTIL_KeepWithin360(std::trunc((angle_deg + 0.05) * 10.0) / 10.0);
}

void PutTracked(const GTM_DataSet& d)
{
    Put("<b>SVs Tracked:</b> %u", unsigned{d.svs_tracked});
    const bool gps = d.svs_gps_l1 != 0 || d.svs_gps_l2 != 0;
    const bool glo = d.svs_glo_g1 != 0 || d.svs_glo_g2 != 0;
    const bool gal = d.svs_gal_e1 != 0 || d.svs_gal_e2 != 0;
    const bool bds = d.svs_bds_b1 != 0 || d.svs_bds_b2 != 0;
    if (gps || glo || gal || bds) {
        Put(" (%s%s%s%s%s)", gps ? "GPS" : "", glo ? " GLO" : "", gal ? " GAL" : "", bds ? " BDS" : "",
            d.svs_sbas != 0 ? " SBAS" : "");
    }
    Put("<br>");
}

void PutBalloon(const GTM_DataSet& d)
{
    Put("%s", balloon_open);
    const bool with_ins = d.ins_mode_valid && d.ins_mode == 1 && d.pos_mode != dr_mode;
    Put("<b>Position Mode:</b> %s%s<br><br>", GT_UTIL_GnssModeToString(d.pos_mode), with_ins ? " + INS" : "");
    if (d.utc_date_valid || d.utc_time_valid) {
        Put("<b>UTC:</b> ");
        if (d.utc_date_valid) {
            Put("%u-%02u-%02u&#160;&#160;", unsigned{d.utc_year}, unsigned{d.utc_month}, unsigned{d.utc_day});
        }
        if (d.utc_time_valid) {
            const double sec = std::floor(d.utc_sec * 1000.0) / 1000.0;
            Put("%02u:%02u:%06.3f", unsigned{d.utc_hour}, unsigned{d.utc_min}, sec);
        }
        Put("<br>");
    }
    if (d.gps_week_valid) Put("<b>Week:</b> %u,  ", d.gps_week);
    if (d.gps_tow_ms_valid) Put("<b>TOW:</b> %.3f s", d.gps_tow_ms / 1000.0);
    if (d.gps_week_valid || d.gps_tow_ms_valid) Put("<br>");
    Put("<b>Lat:</b> %10.7f&deg;, <b>Lon:</b> %11.7f&deg;<br>", d.lat_deg, d.lon_deg);
    if (d.alt_ellips_m_valid) {
        Put("<b>Alt (ellips):</b> %.2f m (%.1f ft)<br>", d.alt_ellips_m, d.alt_ellips_m * ft_per_m);
    }
    if (d.sog_mps_valid) {
        Put("<b>SOG:</b> %.2f m/s (%.2f km/h, %.2f mph)<br>", d.sog_mps, d.sog_mps * 3600.0 / 1000.0,
            d.sog_mps * 3600.0 / m_per_mile);
    }
    if (d.vert_vel_mps_valid) Put("<b>Vertical Velocity:</b> %.2f m/s<br>", d.vert_vel_mps);
    if (d.cog_deg_valid) Put("<b>COG:</b> %.1f&deg;%s&#160;&#160;", Degrees1(d.cog_deg), d.hdg_deg_valid ? "," : "");
    if (d.hdg_deg_valid) {
        Put("<b>Hdg:</b> %.1f&deg;", Degrees1(GT_UTIL_KeepWithin360(d.hdg_deg + kml_options.heading_offset_deg)));
    }
    if (d.cog_deg_valid || d.hdg_deg_valid) Put("<br>");
    if (d.roll_deg_valid && d.pitch_deg_valid && d.yaw_deg_valid) {
        Put("<b>Roll:</b> %.1f&deg;  <b>Pitch:</b> %.1f&deg;  <b>Yaw:</b> %.1f&deg;<br>", d.roll_deg, d.pitch_deg,
            d.yaw_deg);
    }
    Put("<br>");
    if (d.svs_tracked_valid) PutTracked(d);
    if (d.svs_used_valid) Put("<b>SVs Used:</b> %u<br>", unsigned{d.svs_used});
    if (d.pdop_valid) Put("<b>PDOP:</b> %.1f, ", d.pdop);
    if (d.hdop_valid) Put("<b>HDOP:</b> %.1f", d.hdop);
    if (d.pdop_valid || d.hdop_valid) Put("<br>");
    if (d.ehpe_m_valid) Put("<b>EHPE:</b> %.2f m, ", d.ehpe_m);
    if (d.evpe_m_valid) Put("<b>EVPE:</b> %.2f m", d.evpe_m);
    if (d.ehpe_m_valid || d.evpe_m_valid) Put("<br>");
    if (d.baseline_valid) {
        if (d.baseline_3d_m > 1000.0) {
            Put("<b>Baseline:</b> %.1f km (%.1f mi)<br>", d.baseline_3d_m / 1000.0, d.baseline_3d_m / m_per_mile);
        } else {
            Put("<b>Baseline:</b> %.2f m<br>", d.baseline_3d_m);
        }
    }
    if (d.corr_age_s_valid) Put("<b>Corrections Age:</b> %.1f s", d.corr_age_s);
    Put("%s", balloon_close);
}

bool RateKeeps(const GTM_DataSet& d)
{
    if (kml_options.output_rate_hz == 0 || !d.gps_tow_ms_valid) return true;
    const uint32_t hundredths = ((d.gps_tow_ms + 5) % 1000) / 10;
    const uint32_t period = 100 / kml_options.output_rate_hz;
    // Rates above 100 Hz keep every epoch rather than divide by zero.
    return period == 0 || hundredths % period == 0;
}

void GT_GTM_KML_Append(FILE* tmp, const char* folder_name)
{
    std::fprintf(kml_file, "  <Folder><name>%s</name>\r\n", folder_name);
    std::rewind(tmp);
    size_t n = 0;
    while ((n = std::fread(text.buf, 1, sizeof text.buf, tmp)) > 0) std::fwrite(text.buf, 1, n, kml_file);
    std::fputs("  </Folder>\r\n", kml_file);
}

}  // namespace

uint32_t GT_GTM_KML_Open(const char* path, const KML_Options* options)
{
    std::setlocale(LC_NUMERIC, "C");
    CloseFiles();
    if (!path || !options) return 1;
    kml_file = std::fopen(path, "wb");
    if (!kml_file) return 1;
    kml_track_file = std::tmpfile();
    kml_base_file = std::tmpfile();
    if (!kml_track_file || !kml_base_file) {
        CloseFiles();
        return 1;
    }
    kml_options = *options;
    FirstPlacemark = 0;
    BaseIndex = 0;
    LastBasePos[0] = LastBasePos[1] = LastBasePos[2] = 0.0;
    prev_lat_deg = prev_lon_deg = prev_alt_ellips_m = 0.0;

    Begin(kml_file);
    PutHead();
    Flush();
    return 0;
}

uint32_t GT_GTM_KML_Placemark(const GTM_DataSet* data)
{
    if (!kml_file || !data) return 0;
    const GTM_DataSet& d = *data;
    if (!d.pos_mode_valid || !d.lat_lon_deg_valid || d.pos_mode == GTM_MODE_NO_FIX) return 0;
    if (!RateKeeps(d)) return 0;

    const char* color_name = GT_UTIL_ColorToString(static_cast<int32_t>(GT_UTIL_GnssModeToColor(d.pos_mode)));
    if (FirstPlacemark) {
        Begin(kml_track_file);
        Put("   <Placemark><styleUrl>#%sLine</styleUrl><LineString><coordinates>%.8f,%.8f,%.2f %.8f,%.8f,%.2f"
            "</coordinates></LineString></Placemark>\r\n",
            color_name, prev_lon_deg, prev_lat_deg, prev_alt_ellips_m, d.lon_deg, d.lat_deg, d.alt_ellips_m);
        Flush();
    }
    prev_lat_deg = d.lat_deg;
    prev_lon_deg = d.lon_deg;
    prev_alt_ellips_m = d.alt_ellips_m;

    Begin(kml_file);
    Put("   <Placemark>\r\n");
    if (!FirstPlacemark) {
        FirstPlacemark = 1;
        Put("    <name>Start</name>\r\n");
    }
    PutStyleUrl(d, color_name);
    Put("<Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", d.lon_deg, d.lat_deg,
        d.alt_ellips_m_valid ? d.alt_ellips_m : 0.0);
    PutBalloon(d);
    Put("   </Placemark>\r\n");
    Flush();
    return 0;
}

uint32_t GT_GTM_KML_Placemark_Base(const GTM_BaseDataSet* base)
{
    if (!kml_file || !base) return 0;
    if (!kml_options.show_base || !base->base_pos_valid) return 0;
    // A new placemark only when every coordinate moved.
    if (base->ecef_x_m == LastBasePos[0] || base->ecef_y_m == LastBasePos[1] || base->ecef_z_m == LastBasePos[2]) {
        return 0;
    }
    LastBasePos[0] = base->ecef_x_m;
    LastBasePos[1] = base->ecef_y_m;
    LastBasePos[2] = base->ecef_z_m;
    ++BaseIndex;
    double lla[3] = {0.0, 0.0, 0.0};
    GT_UTIL_EcefToLla(LastBasePos, lla);

    Begin(kml_base_file);
    Put("   <Placemark>\r\n");
    Put("    <styleUrl>#BasePos</styleUrl><Point><coordinates>%.8f,%.8f,%.2f</coordinates></Point>\r\n", lla[1],
        lla[0], lla[2]);
    Put("%s", balloon_open);
    Put("<b>Base %u</b><br><br>", BaseIndex);
    Put("<b>Lat:</b> %10.7f&deg;, <b>Lon:</b> %11.7f&deg;<br>", lla[0], lla[1]);
    Put("<b>Alt (ellips):</b> %.2f m (%.1f ft)<br><br>", lla[2], lla[2] * ft_per_m);
    Put("<b>X:</b> %.3f m<br><b>Y:</b> %.3f m<br><b>Z:</b> %.3f m<br>", base->ecef_x_m, base->ecef_y_m,
        base->ecef_z_m);
    Put("%s", balloon_close);
    Put("   </Placemark>\r\n");
    Flush();
    return 0;
}

uint32_t GT_GTM_KML_Close()
{
    if (!kml_file) return 1;
    std::fputs("  </Folder>\r\n", kml_file);
    GT_GTM_KML_Append(kml_track_file, "GNSS Track");
    if (BaseIndex != 0) GT_GTM_KML_Append(kml_base_file, "Base Station");

    const GTM_RxInfo& rx = GT_GTM_RxInfo();
    if (rx.product_id[0] != 0 && rx.firmware_version[0] != 0) {
        Begin(kml_file);
        Put(" <description><![CDATA[");
        PutReceiverItem("Product", rx.product_id, "");
        PutReceiverItem("Firmware", rx.firmware_version, "");
        PutReceiverItem("Serial Number", rx.serial_number, "");
        PutReceiverItem("Firmware Date", rx.firmware_build_date, "");
        PutReceiverItem("Solution Frequency", rx.soln_freq, " Hz");
        Put("]]></description>\r\n");
        Flush();
    }
    std::fputs(" </Document>\r\n</kml>\r\n", kml_file);
    CloseFiles();
    return 0;
}
