#include "writers/kml_text.h"

#include <cmath>
#include <cstring>

#include "util/geodesy.h"
#include "util/present.h"
#include "writers/report_text.h"

namespace navdigest {

namespace {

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

void put_xml_text(OutputFile& f, std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left != 0) {
        const size_t n = xml_char_length(s, left);
        if (n == 0 || (n == 1 && s[0] < 0x20)) {
            put_char(f, '?');
            ++s;
            --left;
            continue;
        }
        switch (s[0]) {
        case '&': f.write("&amp;"); break;
        case '<': f.write("&lt;"); break;
        case '>': f.write("&gt;"); break;
        case '"': f.write("&quot;"); break;
        default: f.write(s, n); break;
        }
        s += n;
        left -= n;
    }
}

bool kml_placemark_epoch(const Epoch& e)
{
    // A position off the globe is no placemark and ends no segment.
    return e.pos_mode_valid && e.pos_mode != GTM_MODE_NO_FIX && usable_position(e);
}

bool kml_rate_keeps(uint32_t rate_hz, const Epoch& e)
{
    if (rate_hz == 0 || !e.gps_tow_ms_valid) return true;
    const uint32_t hundredths = ((e.gps_tow_ms + 5) % 1000) / 10;
    const uint32_t period = 100 / rate_hz;
    // Rates above 100 Hz keep every epoch rather than divide by zero.
    return period == 0 || hundredths % period == 0;
}

const char* kml_color_name(const Epoch& e)
{
    return GT_UTIL_ColorToString(static_cast<int32_t>(GT_UTIL_GnssModeToColor(e.pos_mode)));
}

const char* kml_direction_name(const Epoch& e, double heading_offset_deg)
{
    if (e.hdg_deg_valid) return GT_UTIL_DirectionToRhumbName(GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg));
    if (e.cog_deg_valid && e.sog_mps_valid && e.sog_mps > 0) return GT_UTIL_DirectionToRhumbName(e.cog_deg);
    return "Static";
}

void put_kml_balloon(OutputFile& f, const Epoch& e, double heading_offset_deg)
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
        put_format(f, "<b>Hdg:</b> %.1f&deg;", degrees1(GT_UTIL_KeepWithin360(e.hdg_deg + heading_offset_deg)));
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

bool KmlBaseFilter::take(const BasePosition& base)
{
    if (!base.base_pos_valid) return false;
    if (!std::isfinite(base.ecef_x_m) || !std::isfinite(base.ecef_y_m) || !std::isfinite(base.ecef_z_m)) return false;
    if (base.ecef_x_m == last_[0] || base.ecef_y_m == last_[1] || base.ecef_z_m == last_[2]) return false;
    last_[0] = base.ecef_x_m;
    last_[1] = base.ecef_y_m;
    last_[2] = base.ecef_z_m;
    ++index_;
    GT_UTIL_EcefToLla(last_, lla_);
    return true;
}

void put_kml_base_balloon(OutputFile& f, const KmlBaseFilter& filter, const BasePosition& base)
{
    const double* lla = filter.lla();
    put_format(f, "%s", balloon_open);
    put_format(f, "<b>Base %u</b><br><br>", filter.index());
    put_format(f, "<b>Lat:</b> %10.7f&deg;, <b>Lon:</b> %11.7f&deg;<br>", lla[0], lla[1]);
    put_format(f, "<b>Alt (ellips):</b> %.2f m (%.1f ft)<br><br>", lla[2], lla[2] * ft_per_m);
    put_format(f, "<b>X:</b> %.3f m<br><b>Y:</b> %.3f m<br><b>Z:</b> %.3f m<br>", base.ecef_x_m, base.ecef_y_m,
        base.ecef_z_m);
    put_format(f, "%s", balloon_close);
}

void put_kml_receiver_description(OutputFile& f, const ReceiverInfo& rx)
{
    if (rx.product_id[0] == 0 || rx.firmware_version[0] == 0) return;
    put_format(f, " <description><![CDATA[");
    put_receiver_item(f, "Product", rx.product_id, "");
    put_receiver_item(f, "Firmware", rx.firmware_version, "");
    put_receiver_item(f, "Serial Number", rx.serial_number, "");
    put_receiver_item(f, "Firmware Date", rx.firmware_build_date, "");
    put_receiver_item(f, "Solution Frequency", rx.soln_freq, " Hz");
    put_format(f, "]]></description>\r\n");
}

}  // namespace navdigest
