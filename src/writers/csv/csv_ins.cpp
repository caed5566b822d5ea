/*
 * Writes the header through write_head, then one CSV row per inertial sample. Each group of
 * columns holds either its values or the same number of empty cells, so every row has eleven
 * columns.
 */
#include "writers/csv/csv_ins.h"

namespace navdigest {

namespace {

constexpr char header_txt[] =
    "GPS TOW [s],IMU Temp [C],Acc X [g],Acc Y [g],Acc Z [g],Gyr X [deg/s],Gyr Y [deg/s],Gyr Z [deg/s],"
    "Mag X [mT],Mag Y [mT],Mag Z [mT]\r\n";

// Eleven doubles of at most 316 characters each in "%.3f" and their commas.
constexpr size_t CSV_LINE_MAX = 4095;

}  // namespace

void InertialCsvReport::write_head()
{
    // Minus one leaves out the array's terminator.
    file_.write(header_txt, sizeof header_txt - 1);
}

void InertialCsvReport::inertial(const InertialSample& s)
{
    TextBuilder line = file_.line(CSV_LINE_MAX);
    if (s.gps_tow_ms_valid) line.millis(s.gps_tow_ms);
    line.chr(',');
    if (s.imu_temp_c_valid) line.fixed(s.imu_temp_c, 3);
    line.chr(',');
    if (s.acc_gyr_valid) {
        const double values[] = {s.acc_x_g, s.acc_y_g, s.acc_z_g, s.gyr_x_dps, s.gyr_y_dps, s.gyr_z_dps};
        // Every value is followed by its comma, the last one included, which separates the group
        // from the magnetometer columns.
        for (const double v : values) line.fixed(v, 5).chr(',');
    } else {
        line.text(",,,,,,");
    }
    if (s.mag_valid)
        line.fixed(s.mag_x_mt, 3).chr(',').fixed(s.mag_y_mt, 3).chr(',').fixed(s.mag_z_mt, 3);
    else
        line.text(",,");
    line.crlf();
    file_.commit(line);
}

}  // namespace navdigest
