#include "writers/csv_nav.h"

#include <clocale>
#include <cmath>
#include <cstdio>

#include "util/geodesy.h"
#include "writers/writer_text.h"

namespace {

const char header_txt[] =
    "GPS Week,GPS TOW [s],Pos Mode,INS Mode,Hdg Mode,SVs Tracked,SVs Used,UTC Date,UTC Time,"
    "Lat [deg],Lon [deg],Alt Ellips [m],SOG [m/s],COG [deg],Hdg [deg],Vert Vel [m/s],"
    "Roll [deg],Pitch [deg],Yaw [deg],PDOP,HDOP,EHPE [m],EVPE [m],Baseline 2D [m],"
    "Baseline 3D [m],Corr. Age [s],Delta TOW [ms],2D Delta Pos [m],3D Delta Pos [m]\r\n";

FILE* csv_file = nullptr;
// Two of them: a reopen creates the new file before it closes the old one.
GT_GTM_FileBuffer csv_buffers[2];
int csv_buffer_in_use = 0;
CSV_Options csv_options{};

bool prev_gps_tow_ms_valid = false;
uint32_t prev_gps_tow_ms = 0;
bool prev_lat_lon_deg_valid = false;
double prev_lat_deg = 0.0;
double prev_lon_deg = 0.0;
bool prev_alt_ellips_m_valid = false;
double prev_alt_ellips_m = 0.0;

// Roomy enough for 29 fields even when every double prints with all its
// 300-odd integer digits; TextLine cuts rather than overruns regardless.
char line_buf[4096];

void uint_field(TextLine& l, bool valid, uint32_t value)
{
    if (valid) l.u32(value);
    l.put(',');
}

void fixed_field(TextLine& l, bool valid, double value, int decimals)
{
    if (valid) l.fixed(value, decimals);
    l.put(',');
}

// Half-up to 0.001 for non-negative angles (truncation toward zero).
double round_millidegree(double angle_deg)
{
    return std::trunc((angle_deg + 0.0005) * 1000.0) / 1000.0;
}

void put_utc_date(TextLine& l, const GTM_DataSet& d)
{
    if (d.utc_date_valid) {
        l.u32(d.utc_year).put('-').u32(d.utc_month, 2).put('-').u32(d.utc_day, 2);
    }
    l.put(',');
}

// Seconds are cut to whole milliseconds so a time never rounds up to 60.000.
void put_utc_time(TextLine& l, const GTM_DataSet& d)
{
    if (d.utc_time_valid) {
        const double sec = std::floor(d.utc_sec * 1000.0) / 1000.0;
        l.u32(d.utc_hour, 2).put(':').u32(d.utc_min, 2).put(':').fixed(sec, 3, 6);
    }
    l.put(',');
}

void put_delta_tow(TextLine& l, const GTM_DataSet& d)
{
    if (!d.gps_tow_ms_valid) {
        prev_gps_tow_ms_valid = false;
        l.put(',');
        return;
    }
    if (prev_gps_tow_ms_valid) {
        const uint32_t delta = d.gps_tow_ms >= prev_gps_tow_ms
                                   ? d.gps_tow_ms - prev_gps_tow_ms
                                   : GTM_WEEK_MS - prev_gps_tow_ms + d.gps_tow_ms;
        l.u32(delta);
    }
    prev_gps_tow_ms = d.gps_tow_ms;
    prev_gps_tow_ms_valid = true;
    l.put(',');
}

void put_delta_pos(TextLine& l, const GTM_DataSet& d)
{
    if (!d.lat_lon_deg_valid || !prev_lat_lon_deg_valid) {
        l.put(',');
        return;
    }
    l.fixed(GT_UTIL_Distance_LL(d.lat_deg, d.lon_deg, prev_lat_deg, prev_lon_deg), 3).put(',');
    if (d.alt_ellips_m_valid && prev_alt_ellips_m_valid) {
        const double distance_m =
            GT_UTIL_Distance_LLA(d.lat_deg, d.lon_deg, d.alt_ellips_m, prev_lat_deg, prev_lon_deg, prev_alt_ellips_m);
        l.fixed(distance_m, 3);
    }
}

void store_position(const GTM_DataSet& d)
{
    prev_lat_lon_deg_valid = d.lat_lon_deg_valid;
    if (d.lat_lon_deg_valid) {
        prev_lat_deg = d.lat_deg;
        prev_lon_deg = d.lon_deg;
    }
    prev_alt_ellips_m_valid = d.alt_ellips_m_valid;
    if (d.alt_ellips_m_valid) prev_alt_ellips_m = d.alt_ellips_m;
}

}  // namespace

uint32_t GT_GTM_CSV_NAV_Open(const char* path, const CSV_Options* options)
{
    std::setlocale(LC_NUMERIC, "C");
    if (path == nullptr) return 1;
    const int buffer = csv_file != nullptr ? 1 - csv_buffer_in_use : csv_buffer_in_use;
    FILE* const file = GT_GTM_CreateReport(path, csv_buffers[buffer]);
    if (file == nullptr) return 1;
    if (csv_file != nullptr) std::fclose(csv_file);
    csv_file = file;
    csv_buffer_in_use = buffer;
    csv_options = options != nullptr ? *options : CSV_Options{};
    prev_gps_tow_ms_valid = false;
    prev_lat_lon_deg_valid = false;
    prev_alt_ellips_m_valid = false;
    std::fwrite(header_txt, 1, sizeof header_txt - 1, csv_file);
    return 0;
}

uint32_t GT_GTM_CSV_NAV_Line(const GTM_DataSet* data)
{
    if (csv_file == nullptr || data == nullptr) return 0;
    const GTM_DataSet& d = *data;
    TextLine l(line_buf, sizeof line_buf);

    uint_field(l, d.gps_week_valid, d.gps_week);
    if (d.gps_tow_ms_valid) l.millis(d.gps_tow_ms);
    l.put(',');
    uint_field(l, d.pos_mode_valid, d.pos_mode);
    uint_field(l, d.ins_mode_valid, d.ins_mode);
    uint_field(l, d.hdg_mode_valid, d.hdg_mode);
    uint_field(l, d.svs_tracked_valid, d.svs_tracked);
    uint_field(l, d.svs_used_valid, d.svs_used);
    put_utc_date(l, d);
    put_utc_time(l, d);
    fixed_field(l, d.lat_lon_deg_valid, d.lat_deg, 10);
    fixed_field(l, d.lat_lon_deg_valid, d.lon_deg, 10);
    fixed_field(l, d.alt_ellips_m_valid, d.alt_ellips_m, 4);
    fixed_field(l, d.sog_mps_valid, d.sog_mps, 2);
    fixed_field(l, d.cog_deg_valid, GT_UTIL_KeepWithin360(round_millidegree(d.cog_deg)), 3);
    // The offset goes on before rounding; wrapping both before and after
    // rounding keeps 359.9999 from printing as 360.000.
    const double hdg_deg = GT_UTIL_KeepWithin360(d.hdg_deg + csv_options.heading_offset_deg);
    fixed_field(l, d.hdg_deg_valid, GT_UTIL_KeepWithin360(round_millidegree(hdg_deg)), 3);
    fixed_field(l, d.vert_vel_mps_valid, d.vert_vel_mps, 2);
    fixed_field(l, d.roll_deg_valid, d.roll_deg, 1);
    fixed_field(l, d.pitch_deg_valid, d.pitch_deg, 1);
    fixed_field(l, d.yaw_deg_valid, d.yaw_deg, 1);
    fixed_field(l, d.pdop_valid, d.pdop, 1);
    fixed_field(l, d.hdop_valid, d.hdop, 1);
    fixed_field(l, d.ehpe_m_valid, d.ehpe_m, 2);
    fixed_field(l, d.evpe_m_valid, d.evpe_m, 2);
    fixed_field(l, d.baseline_valid, d.baseline_2d_m, 3);
    fixed_field(l, d.baseline_valid, d.baseline_3d_m, 3);
    fixed_field(l, d.corr_age_s_valid, d.corr_age_s, 1);
    put_delta_tow(l, d);
    put_delta_pos(l, d);
    l.crlf();
    l.write(csv_file);
    store_position(d);
    return 0;
}

uint32_t GT_GTM_CSV_NAV_Close()
{
    if (csv_file == nullptr) return 1;
    std::fclose(csv_file);
    csv_file = nullptr;
    return 0;
}
