/*
 * Builds the navigation CSV, one line per epoch. Helpers write each field and leave it empty when
 * its value is not valid. Two delta columns compare the epoch with the one before. The previous
 * TOW and position are members: put_delta_tow replaces the stored TOW as it writes, while
 * store_position saves the position only after the line is committed, so put_delta_pos always
 * measures against the earlier epoch.
 */
#include "writers/csv_nav.h"

#include <cmath>

#include "util/geodesy.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

const char header_txt[] =
    "GPS Week,GPS TOW [s],Pos Mode,INS Mode,Hdg Mode,SVs Tracked,SVs Used,UTC Date,UTC Time,"
    "Lat [deg],Lon [deg],Alt Ellips [m],SOG [m/s],COG [deg],Hdg [deg],Vert Vel [m/s],"
    "Roll [deg],Pitch [deg],Yaw [deg],PDOP,HDOP,EHPE [m],EVPE [m],Baseline 2D [m],"
    "Baseline 3D [m],Corr. Age [s],Delta TOW [ms],2D Delta Pos [m],3D Delta Pos [m]\r\n";

// Roomy enough for 29 fields even when every double prints with all its
// 300-odd integer digits; a longer line is cut rather than overrun.
constexpr size_t CSV_LINE_MAX = 4095;

void uint_field(TextBuilder& l, bool valid, uint32_t value)
{
    if (valid) l.u32(value);
    l.chr(',');
}

void fixed_field(TextBuilder& l, bool valid, double value, int decimals)
{
    if (valid) l.fixed(value, decimals);
    l.chr(',');
}

// Half-up to 0.001 for non-negative angles (truncation toward zero).
double round_millidegree(double angle_deg)
{
    // 12.3456 becomes trunc(12346.1) / 1000 = 12.346, and 12.3454 becomes 12.345.
    return std::trunc((angle_deg + 0.0005) * 1000.0) / 1000.0;
}

void put_utc_date(TextBuilder& l, const Epoch& e)
{
    if (e.utc_date_valid) l.u32(e.utc_year).chr('-').u32_zero(e.utc_month, 2).chr('-').u32_zero(e.utc_day, 2);
    l.chr(',');
}

// Seconds are cut to whole milliseconds so a time never rounds up to 60.000.
void put_utc_time(TextBuilder& l, const Epoch& e)
{
    if (e.utc_time_valid) {
        // A second of 59.9996 floors to 59.999 rather than printing 60.000.
        const double sec = std::floor(e.utc_sec * 1000.0) / 1000.0;
        l.u32_zero(e.utc_hour, 2).chr(':').u32_zero(e.utc_min, 2).chr(':').fixed_zero(sec, 3, 6);
    }
    l.chr(',');
}

}  // namespace

NavCsvReport::NavCsvReport(const Options& options) : heading_offset_deg_(options.heading_offset_deg) {}

bool NavCsvReport::open(const char* path)
{
    if (!file_.create(path)) return false;
    // sizeof counts the terminating NUL, which is left out of the file.
    file_.write(header_txt, sizeof header_txt - 1);
    return true;
}

void NavCsvReport::put_delta_tow(TextBuilder& l, const Epoch& e)
{
    // An epoch without TOW clears the history, so the next TOW starts fresh and gets no delta
    // across the gap.
    if (!e.gps_tow_ms_valid) {
        prev_gps_tow_ms_valid_ = false;
        l.chr(',');
        return;
    }
    if (prev_gps_tow_ms_valid_) {
        // Across a week rollover, with a week of 604800000 ms, a previous TOW of 604799000 and a
        // current one of 200 give 604800000 - 604799000 + 200 = 1200 ms.
        const uint32_t delta = e.gps_tow_ms >= prev_gps_tow_ms_ ? e.gps_tow_ms - prev_gps_tow_ms_
                                                               : GPS_WEEK_MILLIS - prev_gps_tow_ms_ + e.gps_tow_ms;
        l.u32(delta);
    }
    prev_gps_tow_ms_ = e.gps_tow_ms;
    prev_gps_tow_ms_valid_ = true;
    l.chr(',');
}

// A position off the globe counts as none here: it is printed as received,
// but no distance is measured to or from it.
void NavCsvReport::put_delta_pos(TextBuilder& l, const Epoch& e) const
{
    // Here one comma holds both distances empty. Otherwise a comma parts the 2D distance from the
    // 3D one, and the 3D field, the line's last, takes none.
    if (!usable_position(e) || !prev_lat_lon_deg_valid_) {
        l.chr(',');
        return;
    }
    l.fixed(geo::horizontal_distance(e.lat_deg, e.lon_deg, prev_lat_deg_, prev_lon_deg_), 3).chr(',');
    // The 3D distance needs an altitude in both epochs; otherwise its field stays empty.
    if (e.alt_ellips_m_valid && prev_alt_ellips_m_valid_) {
        const double distance_m =
            geo::distance_3d(e.lat_deg, e.lon_deg, e.alt_ellips_m, prev_lat_deg_, prev_lon_deg_, prev_alt_ellips_m_);
        l.fixed(distance_m, 3);
    }
}

void NavCsvReport::store_position(const Epoch& e)
{
    // Altitude validity is kept apart from the position's, so an epoch with a position but no
    // altitude clears only the stored altitude.
    prev_lat_lon_deg_valid_ = usable_position(e);
    if (prev_lat_lon_deg_valid_) {
        prev_lat_deg_ = e.lat_deg;
        prev_lon_deg_ = e.lon_deg;
    }
    prev_alt_ellips_m_valid_ = e.alt_ellips_m_valid;
    if (e.alt_ellips_m_valid) prev_alt_ellips_m_ = e.alt_ellips_m;
}

void NavCsvReport::epoch(const Epoch& e)
{
    TextBuilder l = file_.line(CSV_LINE_MAX);

    uint_field(l, e.gps_week_valid, e.gps_week);
    if (e.gps_tow_ms_valid) l.millis(e.gps_tow_ms);
    l.chr(',');
    // The mode is printed as its numeric code.
    uint_field(l, e.pos_mode_valid, mode_code(e.pos_mode));
    uint_field(l, e.ins_mode_valid, e.ins_mode);
    uint_field(l, e.hdg_mode_valid, mode_code(e.hdg_mode));
    uint_field(l, e.svs_tracked_valid, e.svs_tracked);
    uint_field(l, e.svs_used_valid, e.svs_used);
    put_utc_date(l, e);
    put_utc_time(l, e);
    fixed_field(l, e.lat_lon_deg_valid, e.lat_deg, 10);
    fixed_field(l, e.lat_lon_deg_valid, e.lon_deg, 10);
    fixed_field(l, e.alt_ellips_m_valid, e.alt_ellips_m, 4);
    fixed_field(l, e.sog_mps_valid, e.sog_mps, 2);
    fixed_field(l, e.cog_deg_valid, geo::wrap_360(round_millidegree(e.cog_deg)), 3);
    // The offset goes on before rounding; wrapping both before and after
    // rounding keeps 359.9999 from printing as 360.000.
    const double hdg_deg = geo::wrap_360(e.hdg_deg + heading_offset_deg_);
    fixed_field(l, e.hdg_deg_valid, geo::wrap_360(round_millidegree(hdg_deg)), 3);
    fixed_field(l, e.vert_vel_mps_valid, e.vert_vel_mps, 2);
    fixed_field(l, e.roll_deg_valid, e.roll_deg, 1);
    fixed_field(l, e.pitch_deg_valid, e.pitch_deg, 1);
    fixed_field(l, e.yaw_deg_valid, e.yaw_deg, 1);
    fixed_field(l, e.pdop_valid, e.pdop, 1);
    fixed_field(l, e.hdop_valid, e.hdop, 1);
    fixed_field(l, e.ehpe_m_valid, e.ehpe_m, 2);
    fixed_field(l, e.evpe_m_valid, e.evpe_m, 2);
    fixed_field(l, e.baseline_valid, e.baseline_2d_m, 3);
    fixed_field(l, e.baseline_valid, e.baseline_3d_m, 3);
    fixed_field(l, e.corr_age_s_valid, e.corr_age_s, 1);
    put_delta_tow(l, e);
    put_delta_pos(l, e);
    l.crlf();
    file_.commit(l);
    // Stored after the line is committed, so this epoch's deltas used the previous position and
    // the next epoch's will use this one.
    store_position(e);
}

}  // namespace navdigest
