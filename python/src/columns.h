// The frames of a log as column buffers: one growing array per column, and
// beside each column whose type has no "missing" value of its own a mask
// (1: missing). Filled by a LogSink while the core reads the log, without
// the interpreter; turned into numpy arrays (without a copy) once it is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "navdigest.h"

namespace navdigest::python {

constexpr double MISSING = std::numeric_limits<double>::quiet_NaN();
constexpr float MISSING_F = std::numeric_limits<float>::quiet_NaN();
// numpy's NaT as nanoseconds since 1970
constexpr int64_t NAT = std::numeric_limits<int64_t>::min();

// Memory of a column: pages of its own, grown by remapping them (mremap),
// so that a column of millions of rows is never copied as it grows, and
// handed to numpy as it is.
class Pages {
public:
    Pages() = default;
    ~Pages();
    Pages(Pages&& other) noexcept { *this = std::move(other); }
    Pages& operator=(Pages&& other) noexcept;
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    void* data() const { return data_; }
    size_t bytes() const { return bytes_; }
    // At least this many bytes; the first bytes are kept. Throws std::bad_alloc.
    void grow(size_t at_least);
    // The pages, no longer owned; to be freed with unmap().
    void* release(size_t& bytes);
    static void unmap(void* data, size_t bytes);

private:
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

// A growing array of T in Pages.
template <typename T>
class Column {
public:
    void push_back(T value)
    {
        if (size_ == capacity_) grow();
        static_cast<T*>(pages_.data())[size_++] = value;
    }
    size_t size() const { return size_; }
    Pages& pages() { return pages_; }

private:
    void grow()
    {
        pages_.grow((capacity_ + 1) * sizeof(T) * 2);
        capacity_ = pages_.bytes() / sizeof(T);
    }

    Pages pages_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A column of integers that may be missing.
template <typename T>
struct MaskedColumn {
    Column<T> values;
    Column<uint8_t> missing;

    void push(bool valid, T value)
    {
        values.push_back(valid ? value : T{});
        missing.push_back(valid ? 0 : 1);
    }
};

inline double value_or_nan(bool valid, double value)
{
    return valid ? value : MISSING;
}

struct EpochColumns {
    MaskedColumn<uint32_t> gps_week;
    Column<double> gps_tow_s;
    Column<int64_t> time_utc_ns;
    MaskedColumn<uint8_t> fix_mode_code;
    MaskedColumn<uint8_t> ins_mode;
    MaskedColumn<uint8_t> heading_mode_code;
    MaskedColumn<uint8_t> sats_tracked;
    MaskedColumn<uint8_t> sats_used;
    Column<double> lat_deg, lon_deg, height_m, speed_mps, course_deg, heading_deg, vertical_speed_mps;
    Column<double> roll_deg, pitch_deg, yaw_deg, pdop, hdop, ehpe_m, evpe_m;
    Column<double> baseline_n_m, baseline_e_m, baseline_d_m, baseline_2d_m, baseline_3d_m;
    MaskedColumn<uint8_t> baseline_mode_code;
    Column<double> corr_age_s;
    // Signals tracked per band, as the tracking CSV counts them.
    MaskedColumn<uint8_t> tracked[9];

    void add(const Epoch& e);
};

struct InertialColumns {
    MaskedColumn<uint32_t> gps_week;
    Column<double> gps_tow_s;
    Column<int64_t> time_utc_ns;
    Column<double> imu_temp_c;
    Column<double> acc_x_g, acc_y_g, acc_z_g, gyr_x_dps, gyr_y_dps, gyr_z_dps;
    Column<double> mag_x_mt, mag_y_mt, mag_z_mt;
    MaskedColumn<uint16_t> acc_range_g, gyr_range_dps;

    void add(const InertialSample& s, const RecordTime& time);
};

struct SignalColumns {
    Column<uint32_t> epoch;  // row of the epoch in the epochs frame
    MaskedColumn<uint32_t> gps_week;
    Column<double> gps_tow_s;
    Column<int64_t> time_utc_ns;
    Column<uint8_t> system;  // GnssSystem
    MaskedColumn<uint8_t> sat;
    MaskedColumn<uint8_t> glo_slot;
    Column<uint8_t> code;    // signal code; 0xFF: a satellite without a tracked signal
    Column<float> cn0_dbhz;
    Column<float> azimuth_deg, elevation_deg;

    void add(uint32_t epoch_row, const EpochDetail& detail);
};

struct ErrorColumns {
    Column<uint64_t> offset;
    Column<uint32_t> length;
    Column<uint8_t> kind;  // ErrorKind
    MaskedColumn<uint32_t> line;
};

enum ErrorKind : uint8_t { ERROR_NO_FRAME, ERROR_BAD_CRC, ERROR_NOT_JSON, ERROR_OUT_OF_RANGE };

// Everything read() hands to Python for one log.
class LogColumns : public LogSink {
public:
    explicit LogColumns(bool signals) : signals_(signals) {}

    uint32_t streams() const override;
    void epoch(const Epoch& epoch) override;
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    void inertial_detail(const InertialSample& sample, const RecordTime& time) override;
    void bad_data(uint64_t offset, uint32_t length, uint32_t code) override;
    void bad_line(uint32_t line, uint64_t offset, uint32_t length, bool not_json) override;

    EpochColumns epochs;
    InertialColumns inertial;
    SignalColumns signals;
    ErrorColumns errors;

private:
    const bool signals_;
};

}  // namespace navdigest::python
