/*
 * Fills the column buffers from the core's LogSink callbacks. Each epoch, inertial sample, signal
 * row or bad-data and bad-line report appends exactly one value to every column of its frame, so
 * all columns of a frame stay the same length. Missing values become NaN, NaT or a masked default.
 * Times become seconds of week and nanoseconds since 1970. Signal rows point at their epoch by its
 * row in the epoch frame. Pages gives each column its own anonymous mapping, grown in place or
 * moved by mremap, and released to the caller without a copy.
 */
#include "columns.h"

#include <sys/mman.h>

#include <array>
#include <cmath>

#include "protocol/parser.h"
#include "util/gnss_time.h"
#include "util/present.h"
#include "writers/csv/csv_sats.h"

namespace navdigest::python {

namespace {

constexpr int64_t NS_PER_MS = 1000000;

// The epoch's UTC date and time as the navigation CSV prints them (the
// seconds cut to the millisecond), in nanoseconds; NaT without both or when
// the fields make no date and time.
int64_t epoch_utc_ns(const Epoch& e)
{
    if (!e.utc_date_valid || !e.utc_time_valid) return NAT;
    if (!utc_fields_valid(e.utc_year, e.utc_month, e.utc_day, e.utc_hour, e.utc_min, e.utc_sec)) return NAT;
    // Whole days times 86,400,000 ms, plus the time of day. The seconds are floored, not rounded,
    // to the millisecond: 12:34:56.7899 gives 43,200,000 + 2,040,000 + floor(56789.9) = 45,296,789
    // ms after midnight.
    const int64_t ms = days_from_civil(e.utc_year, e.utc_month, e.utc_day) * 86400000 +
                       int64_t{e.utc_hour} * 3600000 + int64_t{e.utc_min} * 60000 +
                       static_cast<int64_t>(std::floor(e.utc_sec * 1000.0));
    return ms * NS_PER_MS;
}

int64_t record_utc_ns(const RecordTime& t)
{
    // The record's UTC is already in milliseconds; only the unit changes, and a record without UTC
    // gets NaT.
    return t.utc_valid ? t.utc_ms * NS_PER_MS : NAT;
}

double tow_s(bool valid, uint32_t tow_ms)
{
    // Milliseconds of the week to seconds, e.g. 345600500 becomes 345600.5. The week number is not
    // folded in; it is its own column.
    return valid ? tow_ms / 1000.0 : MISSING;
}

// Every mapping size is rounded up to a multiple of this.
constexpr size_t PAGE = 4096;

}  // namespace

Pages::~Pages()
{
    // A Pages that was never grown, or whose pages were released, holds null, and unmap skips it.
    unmap(data_, bytes_);
}

// Swapping hands this object's old pages to other, whose destructor unmaps them. The move
// constructor starts from null, so the moved-from object ends empty.
Pages& Pages::operator=(Pages&& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    return *this;
}

void Pages::grow(size_t at_least)
{
    // Rounds up to whole pages: 5000 bytes become 8192. Zero stays zero and returns at the next
    // line.
    const size_t bytes = (at_least + PAGE - 1) / PAGE * PAGE;
    // Never shrinks; a request within the current size changes nothing.
    if (bytes <= bytes_) return;
    // The first growth maps fresh zeroed pages. Later ones remap with MREMAP_MAYMOVE, which keeps
    // the contents but may move them, so any pointer taken from data() before a grow can be stale
    // afterwards.
    void* const data = data_ == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                        : mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
    // On failure data_ and bytes_ are left as they were, so the column keeps its old pages.
    if (data == MAP_FAILED) throw std::bad_alloc();
    data_ = data;
    bytes_ = bytes;
}

// The caller now owns the pages and must free them with unmap(). This object is left empty, so its
// destructor frees nothing, and a later grow would map new pages.
void* Pages::release(size_t& bytes)
{
    void* const data = data_;
    bytes = bytes_;
    data_ = nullptr;
    bytes_ = 0;
    return data;
}

void Pages::unmap(void* data, size_t bytes)
{
    if (data != nullptr) munmap(data, bytes);
}

// One row per epoch. Every column gets exactly one push, even when its field is invalid, so the
// rows of all columns stay aligned.
void EpochColumns::add(const Epoch& e)
{
    gps_week.push(e.gps_week_valid, e.gps_week);
    gps_tow_s.push_back(tow_s(e.gps_tow_ms_valid, e.gps_tow_ms));
    time_utc_ns.push_back(epoch_utc_ns(e));
    fix_mode_code.push(e.pos_mode_valid, mode_code(e.pos_mode));
    ins_mode.push(e.ins_mode_valid, e.ins_mode);
    heading_mode_code.push(e.hdg_mode_valid, mode_code(e.hdg_mode));
    sats_tracked.push(e.svs_tracked_valid, e.svs_tracked);
    sats_used.push(e.svs_used_valid, e.svs_used);
    lat_deg.push_back(value_or_nan(e.lat_lon_deg_valid, e.lat_deg));
    lon_deg.push_back(value_or_nan(e.lat_lon_deg_valid, e.lon_deg));
    height_m.push_back(value_or_nan(e.alt_ellips_m_valid, e.alt_ellips_m));
    speed_mps.push_back(value_or_nan(e.sog_mps_valid, e.sog_mps));
    course_deg.push_back(value_or_nan(e.cog_deg_valid, e.cog_deg));
    heading_deg.push_back(value_or_nan(e.hdg_deg_valid, e.hdg_deg));
    vertical_speed_mps.push_back(value_or_nan(e.vert_vel_mps_valid, e.vert_vel_mps));
    roll_deg.push_back(value_or_nan(e.roll_deg_valid, e.roll_deg));
    pitch_deg.push_back(value_or_nan(e.pitch_deg_valid, e.pitch_deg));
    yaw_deg.push_back(value_or_nan(e.yaw_deg_valid, e.yaw_deg));
    pdop.push_back(value_or_nan(e.pdop_valid, e.pdop));
    hdop.push_back(value_or_nan(e.hdop_valid, e.hdop));
    ehpe_m.push_back(value_or_nan(e.ehpe_m_valid, e.ehpe_m));
    evpe_m.push_back(value_or_nan(e.evpe_m_valid, e.evpe_m));
    baseline_n_m.push_back(value_or_nan(e.baseline_valid, e.baseline_n_m));
    baseline_e_m.push_back(value_or_nan(e.baseline_valid, e.baseline_e_m));
    baseline_d_m.push_back(value_or_nan(e.baseline_valid, e.baseline_d_m));
    baseline_2d_m.push_back(value_or_nan(e.baseline_valid, e.baseline_2d_m));
    baseline_3d_m.push_back(value_or_nan(e.baseline_valid, e.baseline_3d_m));
    baseline_mode_code.push(e.baseline_valid, mode_code(e.baseline_mode));
    corr_age_s.push_back(value_or_nan(e.corr_age_s_valid, e.corr_age_s));
    const uint8_t counts[9] = {e.svs_gps_l1, e.svs_gps_l2, e.svs_glo_g1, e.svs_glo_g2, e.svs_gal_e1,
                               e.svs_gal_e2, e.svs_bds_b1, e.svs_bds_b2, e.svs_sbas};
    // All nine band counts share the one tracked flag. Their order must match tracked_names in
    // module.cpp.
    for (size_t i = 0; i < 9; ++i) tracked[i].push(e.svs_tracked_valid, counts[i]);
}

void InertialColumns::add(const InertialSample& s, const RecordTime& time)
{
    gps_week.push(time.gps_week_valid, time.gps_week);
    gps_tow_s.push_back(tow_s(s.gps_tow_ms_valid, s.gps_tow_ms));
    time_utc_ns.push_back(record_utc_ns(time));
    imu_temp_c.push_back(value_or_nan(s.imu_temp_c_valid, s.imu_temp_c));
    acc_x_g.push_back(value_or_nan(s.acc_gyr_valid, s.acc_x_g));
    acc_y_g.push_back(value_or_nan(s.acc_gyr_valid, s.acc_y_g));
    acc_z_g.push_back(value_or_nan(s.acc_gyr_valid, s.acc_z_g));
    gyr_x_dps.push_back(value_or_nan(s.acc_gyr_valid, s.gyr_x_dps));
    gyr_y_dps.push_back(value_or_nan(s.acc_gyr_valid, s.gyr_y_dps));
    gyr_z_dps.push_back(value_or_nan(s.acc_gyr_valid, s.gyr_z_dps));
    mag_x_mt.push_back(value_or_nan(s.mag_valid, s.mag_x_mt));
    mag_y_mt.push_back(value_or_nan(s.mag_valid, s.mag_y_mt));
    mag_z_mt.push_back(value_or_nan(s.mag_valid, s.mag_z_mt));
    acc_range_g.push(s.imu_range_valid, s.acc_range_g);
    gyr_range_dps.push(s.imu_range_valid, s.gyr_range_dps);
}

// sats_rows fills up to SATS_ROWS_MAX rows for the epoch. Each row becomes one signal row that
// shares the epoch's row index and time. detail.time must point at the epoch's time.
void SignalColumns::add(uint32_t epoch_row, const EpochDetail& detail)
{
    std::array<SatsRow, SATS_ROWS_MAX> rows;
    const size_t n = sats_rows(detail, rows);
    const RecordTime& time = *detail.time;
    const double tow = tow_s(time.gps_tow_ms_valid, time.gps_tow_ms);
    const int64_t utc = record_utc_ns(time);
    for (size_t r = 0; r < n; ++r) {
        const SatsRowValues v = sats_row_values(rows[r], time);
        epoch.push_back(epoch_row);
        gps_week.push(time.gps_week_valid, time.gps_week);
        gps_tow_s.push_back(tow);
        time_utc_ns.push_back(utc);
        system.push_back(static_cast<uint8_t>(v.system));
        sat.push(v.sat_valid, v.sat);
        // A slot of 0 is taken as no slot.
        glo_slot.push(v.glo_slot != 0, v.glo_slot);
        // A row without a tracked signal gets code 0xFF and a NaN C/N0.
        code.push_back(v.has_signal ? v.code : 0xFF);
        cn0_dbhz.push_back(v.has_signal ? v.cn0_dbhz : MISSING_F);
        azimuth_deg.push_back(v.direction_valid ? static_cast<float>(v.az_deg) : MISSING_F);
        elevation_deg.push_back(v.direction_valid ? static_cast<float>(v.el_deg) : MISSING_F);
    }
}

uint32_t LogColumns::streams() const
{
    // Signal and sky data are asked of the core only when signal columns were requested.
    return signals_ ? STREAM_TIME | STREAM_SIGNALS | STREAM_SKY : STREAM_TIME;
}

void LogColumns::epoch(const Epoch& e)
{
    epochs.add(e);
}

void LogColumns::epoch_detail(const Epoch& e, const EpochDetail& detail)
{
    // Taken before add(), so it is the row this epoch is about to get; the signal rows point at
    // it.
    const auto row = static_cast<uint32_t>(epochs.gps_tow_s.size());
    epochs.add(e);
    if (signals_) signals.add(row, detail);
}

void LogColumns::inertial_detail(const InertialSample& sample, const RecordTime& time)
{
    inertial.add(sample, time);
}

void LogColumns::bad_data(uint64_t offset, uint32_t length, uint32_t code)
{
    errors.offset.push_back(offset);
    errors.length.push_back(length);
    // Only a checksum error counts as a bad CRC. Every other code, PACKET_ERROR included, is "no
    // frame".
    errors.kind.push_back(code == qbp::CHECKSUM_ERROR ? ERROR_BAD_CRC : ERROR_NO_FRAME);
    // A binary log has no line numbers, so the line is masked out.
    errors.line.push(false, 0);
}

void LogColumns::bad_line(uint32_t line, uint64_t offset, uint32_t length, bool not_json)
{
    errors.offset.push_back(offset);
    errors.length.push_back(length);
    errors.kind.push_back(not_json ? ERROR_NOT_JSON : ERROR_OUT_OF_RANGE);
    // A JSON-line log reports its line number, so the line is kept and not masked.
    errors.line.push(true, line);
}

}  // namespace navdigest::python
