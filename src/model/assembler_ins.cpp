#include "model/assembler_internal.h"

namespace navdigest::assembly {
namespace {

// Raw IMU counts are fractions of the full scale: value = count * range / 32768.
constexpr double FULL_SCALE_COUNTS = 32768.0;

// A sample time with bit 31 set carries no valid time of week.
constexpr uint32_t TOW_INVALID_BIT = 0x80000000u;

bool starts_new_line(const InertialSample& ins, uint32_t tow_ms, bool kind_present)
{
    return (ins.gps_tow_ms_valid && ins.gps_tow_ms != tow_ms) || kind_present;
}

}  // namespace

void ins_imu_aux(InertialSample& ins, const qbp::ImuAux& aux)
{
    ins.imu_temp_c_valid = aux.temp_valid != 0;
    ins.imu_temp_c = aux.temp_c;
    ins.acc_range_g = aux.acc_range_g;
    ins.gyr_range_dps = aux.gyr_range_dps;
    ins.imu_range_valid = true;
}

void ins_imu_raw(InertialSample& ins, const qbp::ImuRaw& raw, const TowRange& range, EpochSink& sink)
{
    if (raw.tow & TOW_INVALID_BIT) return;
    if (starts_new_line(ins, raw.tow, ins.acc_gyr_valid)) ins_emit(ins, range, sink);
    ins.gps_tow_ms = raw.tow;
    ins.gps_tow_ms_valid = true;
    // Without the ranges of an IMU AUX the sample contributes only its time.
    if (!ins.imu_range_valid) return;
    const double acc_scale = ins.acc_range_g / FULL_SCALE_COUNTS;
    const double gyr_scale = ins.gyr_range_dps / FULL_SCALE_COUNTS;
    ins.acc_x_g = raw.acc_x * acc_scale;
    ins.acc_y_g = raw.acc_y * acc_scale;
    ins.acc_z_g = raw.acc_z * acc_scale;
    ins.gyr_x_dps = raw.gyr_x * gyr_scale;
    ins.gyr_y_dps = raw.gyr_y * gyr_scale;
    ins.gyr_z_dps = raw.gyr_z * gyr_scale;
    ins.acc_gyr_valid = true;
}

void ins_mag_raw(InertialSample& ins, const qbp::MagRaw& mag, const TowRange& range, EpochSink& sink)
{
    if (mag.tow & TOW_INVALID_BIT) return;
    if (starts_new_line(ins, mag.tow, ins.mag_valid)) ins_emit(ins, range, sink);
    ins.gps_tow_ms = mag.tow;
    ins.gps_tow_ms_valid = true;
    // Microtesla in, millitesla out.
    ins.mag_x_mt = mag.mag_x / 1000.0;
    ins.mag_y_mt = mag.mag_y / 1000.0;
    ins.mag_z_mt = mag.mag_z / 1000.0;
    ins.mag_valid = true;
}

void ins_emit(InertialSample& ins, const TowRange& range, EpochSink& sink)
{
    const bool write = !range.enabled || (ins.gps_tow_ms_valid && tow_in_range(range, ins.gps_tow_ms));
    if (write) sink.inertial(ins);
    ins.gps_tow_ms_valid = false;
    ins.imu_temp_c_valid = false;
    ins.acc_gyr_valid = false;
    ins.mag_valid = false;
}

}  // namespace navdigest::assembly
