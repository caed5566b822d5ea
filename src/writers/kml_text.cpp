/*
 * Builds the text that both KML documents share: the rules that pick which epochs become
 * placemarks, the two parts of each style id, coordinate texts, the epoch and base-station
 * balloons and the receiver description. KmlTrackChain keeps the last two coordinate texts, so
 * each segment starts where the previous one ended. KmlBaseFilter numbers and converts base
 * positions that moved. Receiver texts pass through xml_char_length, which put_xml_text and
 * put_html_text use to replace bytes XML rejects with '?'.
 */
#include "writers/kml_text.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "util/geodesy.h"
#include "util/present.h"
#include "writers/report_text.h"

namespace navdigest {

namespace {

constexpr double ft_per_m = 3.28084;
constexpr double m_per_mile = 1609.34;

// The balloon HTML sits in a CDATA section, so its markup needs no XML escaping; balloon_close
// ends the section and the description line with CR LF.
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
    // At most RECEIVER_TEXT_LEN bytes are read, so a field with no terminating zero within that
    // length is cut there.
    size_t left = strnlen(value, RECEIVER_TEXT_LEN);
    while (left != 0) {
        const char* entity = nullptr;
        switch (s[0]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default: break;
        }
        // Escaped before the UTF-8 check, because xml_char_length would pass these single ASCII
        // bytes unchanged.
        if (entity != nullptr) {
            f.write(std::string_view(entity));
            ++s;
            --left;
            continue;
        }
        const size_t n = xml_char_length(s, left);
        // A rejected byte is replaced on its own and the scan resumes at the next byte. For
        // example, C3 41 gives '?' and then 'A', because 41 is no continuation byte.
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
    // Empty receiver fields show as "n/a".
    put_html_text(f, value[0] != 0 ? value : "n/a");
    put_format(f, "%s</b><br>", unit);
}

// One decimal, rounded half up and kept within a turn.
double degrees1(double angle_deg)
{
    // For example, 12.37 gives 12.42 * 10 = 124.2, which truncates to 124, giving 12.4. For 359.97
    // the result is 360.0 before wrapping.
    return geo::wrap_360(std::trunc((angle_deg + 0.05) * 10.0) / 10.0);
}

// "<b>SVs Tracked:</b> %u", the constellations tracked in brackets, "<br>".
void put_tracked(TextBuilder& t, const Epoch& e)
{
    t.text("<b>SVs Tracked:</b> ").u32(e.svs_tracked);
    // A constellation counts when either of its two signal counts is nonzero. SBAS is named only
    // inside the brackets, which appear only when one of the four others is present.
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

}  // namespace

size_t xml_char_length(const unsigned char* s, size_t left)
{
    const uint32_t lead = s[0];
    // Tab, LF, CR and 0x20..0x7F pass as one byte; every other control byte, NUL included, returns
    // 0.
    if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    size_t n = 0;
    uint32_t cp = 0;
    // Lead bytes C0, C1 and F5..FF could only start overlong or out-of-range sequences, and bare
    // continuation bytes 80..BF start none; all of them fall to the else.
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
    // A sequence cut off by the end of the input counts as broken.
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    // For example, C3 A9 builds cp 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80,
    // so the length is 2. E0 80 80 decodes to 0, which is below 0x800, so it is rejected as
    // overlong.
    constexpr uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[n] || cp > 0x10FFFF) return 0;
    // Surrogates and the noncharacters U+FFFE and U+FFFF are not XML characters.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

void put_xml_text(OutputFile& f, std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left != 0) {
        const size_t n = xml_char_length(s, left);
        // Unlike put_html_text, this also replaces tab, LF and CR, which xml_char_length accepts
        // but this check catches as bytes below 0x20.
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
        // A multi-byte character is copied with all n of its bytes.
        default: f.write(s, n); break;
        }
        s += n;
        left -= n;
    }
}

bool kml_placemark_epoch(const Epoch& e)
{
    // A position off the globe is no placemark and ends no segment.
    return e.pos_mode_valid && e.pos_mode != PositionMode::NoFix && usable_position(e);
}

bool kml_rate_keeps(uint32_t rate_hz, const Epoch& e)
{
    if (rate_hz == 0 || !e.gps_tow_ms_valid) return true;
    // Example at 5 Hz (period 20): TOW 123196 ms gives (123201 % 1000) / 10 = 20, which is kept;
    // 123205 gives 21, which is dropped. The +5 keeps epochs from 5 ms before to 4 ms after a
    // multiple of the period.
    const uint32_t hundredths = ((e.gps_tow_ms + 5) % 1000) / 10;
    // 1, 2, 5 and 10 Hz give periods of 100, 50, 20 and 10 hundredths.
    const uint32_t period = 100 / rate_hz;
    // Rates above 100 Hz keep every epoch rather than divide by zero.
    return period == 0 || hundredths % period == 0;
}

const char* kml_color_name(const Epoch& e)
{
    return color_name(static_cast<int32_t>(mode_color(e.pos_mode)));
}

const char* kml_direction_name(const Epoch& e, double heading_offset_deg)
{
    // Heading, with the offset and wrapped into a turn, wins over course. Course counts only with
    // a valid positive speed, so a stopped receiver gets "Static".
    if (e.hdg_deg_valid) return direction_rhumb_name(geo::wrap_360(e.hdg_deg + heading_offset_deg));
    if (e.cog_deg_valid && e.sog_mps_valid && e.sog_mps > 0) return direction_rhumb_name(e.cog_deg);
    return "Static";
}

void put_kml_coordinates(TextBuilder& t, double lon_deg, double lat_deg, double alt_m)
{
    t.fixed(lon_deg, 8).chr(',').fixed(lat_deg, 8).chr(',').fixed(alt_m, 2);
}

bool KmlTrackChain::next(const Epoch& e, const char* color_name, std::string_view stamp, OutputFile& track)
{
    const int prev = here_;
    // here_ alternates between the two buffers, so the other one still holds the previous
    // position's text.
    here_ = 1 - here_;
    TextBuilder here(texts_[here_], texts_[here_] + KML_COORDINATES_MAX);
    put_kml_coordinates(here, e.lon_deg, e.lat_deg, e.alt_ellips_m);
    // Stored on the first call too, so put_point() has text to reuse after any call of next().
    lengths_[here_] = here.size();
    if (!started_) {
        started_ = true;
        return true;
    }
    // Reserves KML_SEGMENT_MAX in the track file's buffer: two coordinate texts and the markup
    // around them.
    TextBuilder t(track.reserve(KML_SEGMENT_MAX), track.buffer_end());
    t.text("   <Placemark>");
    if (!stamp.empty()) t.text(stamp);
    t.text("<styleUrl>#").text(color_name).text("Line</styleUrl><LineString><coordinates>");
    // In KML, coordinate tuples are separated by a space: previous position first, this one
    // second.
    t.text({texts_[prev], lengths_[prev]}).chr(' ').text(here.view());
    t.text("</coordinates></LineString></Placemark>\r\n");
    track.commit(t);
    return false;
}

void KmlTrackChain::put_point(TextBuilder& t, const Epoch& e) const
{
    // The stored text carries the altitude as given, valid or not. With an invalid altitude the
    // point is rewritten with 0, except when the value is a positive zero, whose stored text
    // already shows zero.
    if (e.alt_ellips_m_valid || std::bit_cast<uint64_t>(e.alt_ellips_m) == 0) {
        t.text({texts_[here_], lengths_[here_]});
    } else {
        put_kml_coordinates(t, e.lon_deg, e.lat_deg, 0.0);
    }
}

void put_kml_balloon(TextBuilder& t, const Epoch& e, double heading_offset_deg)
{
    t.text(balloon_open);
    // "+ INS" is added only when the position mode is not already dead reckoning.
    const bool with_ins = e.ins_mode_valid && e.ins_mode == 1 && e.pos_mode != PositionMode::Dr;
    t.text("<b>Position Mode:</b> ").text(mode_name(e.pos_mode));
    if (with_ins) t.text(" + INS");
    t.text("<br><br>");
    if (e.utc_date_valid || e.utc_time_valid) {
        t.text("<b>UTC:</b> ");
        if (e.utc_date_valid) {
            t.u32(e.utc_year).chr('-').u32_zero(e.utc_month, 2).chr('-').u32_zero(e.utc_day, 2).text("&#160;&#160;");
        }
        if (e.utc_time_valid) {
            // Floored to milliseconds, so 59.9996 shows as 59.999 and never rounds up to 60.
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
        // For example, 10 m/s gives 36.00 km/h and 36000 / 1609.34 = 22.37 mph.
        t.text("<b>SOG:</b> ").fixed(e.sog_mps, 2).text(" m/s (").fixed(e.sog_mps * 3600.0 / 1000.0, 2);
        t.text(" km/h, ").fixed(e.sog_mps * 3600.0 / m_per_mile, 2).text(" mph)<br>");
    }
    if (e.vert_vel_mps_valid) t.text("<b>Vertical Velocity:</b> ").fixed(e.vert_vel_mps, 2).text(" m/s<br>");
    if (e.cog_deg_valid) {
        t.text("<b>COG:</b> ").fixed(degrees1(e.cog_deg), 1).text("&deg;");
        // The comma appears only when a heading follows.
        if (e.hdg_deg_valid) t.chr(',');
        t.text("&#160;&#160;");
    }
    if (e.hdg_deg_valid) {
        t.text("<b>Hdg:</b> ").fixed(degrees1(geo::wrap_360(e.hdg_deg + heading_offset_deg)), 1).text("&deg;");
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
        // Above 1000 m the baseline is shown in kilometres and miles; for example, 2500 m gives
        // 2.5 km (1.6 mi).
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

bool KmlBaseFilter::take(const BasePosition& base)
{
    if (!base.base_pos_valid) return false;
    if (!std::isfinite(base.ecef_x_m) || !std::isfinite(base.ecef_y_m) || !std::isfinite(base.ecef_z_m)) return false;
    // A position is taken only when each of its three coordinates differs from the last one taken;
    // a repeat, or a match in any single coordinate, is skipped.
    if (base.ecef_x_m == last_[0] || base.ecef_y_m == last_[1] || base.ecef_z_m == last_[2]) return false;
    last_[0] = base.ecef_x_m;
    last_[1] = base.ecef_y_m;
    last_[2] = base.ecef_z_m;
    // Numbers taken positions from 1; the balloon shows the number as "Base N".
    ++index_;
    geo::ecef_to_lla(last_, lla_);
    return true;
}

void put_kml_base_balloon(TextBuilder& t, const KmlBaseFilter& filter, const BasePosition& base)
{
    const double* lla = filter.lla();
    t.text(balloon_open);
    t.text("<b>Base ").u32(filter.index()).text("</b><br><br>");
    t.text("<b>Lat:</b> ").fixed(lla[0], 7, 10).text("&deg;, <b>Lon:</b> ").fixed(lla[1], 7, 11).text("&deg;<br>");
    t.text("<b>Alt (ellips):</b> ").fixed(lla[2], 2).text(" m (").fixed(lla[2] * ft_per_m, 1).text(" ft)<br><br>");
    t.text("<b>X:</b> ").fixed(base.ecef_x_m, 3).text(" m<br><b>Y:</b> ").fixed(base.ecef_y_m, 3);
    t.text(" m<br><b>Z:</b> ").fixed(base.ecef_z_m, 3).text(" m<br>");
    t.text(balloon_close);
}

void put_kml_receiver_description(OutputFile& f, const ReceiverInfo& rx)
{
    // The description is written only when both product and firmware are known; the other fields
    // may be empty and then read n/a.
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
