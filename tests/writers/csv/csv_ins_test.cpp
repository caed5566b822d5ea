/*
 * Writes inertial samples through InertialCsvReport and compares the whole file. Each sample gives
 * one CRLF line. Its columns are filled per validity group (time of week, temperature,
 * accelerometer and gyro together, magnetometer) and are left empty otherwise. write_csv opens,
 * feeds, closes and publishes before reading the file back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "writers/csv/csv_ins.h"

using namespace navdigest;

using namespace testsupport;

namespace {

const std::string header =
    "GPS TOW [s],IMU Temp [C],Acc X [g],Acc Y [g],Acc Z [g],Gyr X [deg/s],Gyr Y [deg/s],Gyr Z [deg/s],"
    "Mag X [mT],Mag Y [mT],Mag Z [mT]\r\n";

std::string write_csv(const TempDir& dir, const std::vector<InertialSample>& records)
{
    const std::string path = dir.file("run-ins.csv");
    InertialCsvReport ins;
    EXPECT_TRUE(ins.open(path.c_str()));
    for (const InertialSample& r : records) ins.inertial(r);
    EXPECT_EQ(ins.close(), 0);
    EXPECT_EQ(ins.publish(), 0);
    return read_file(path);
}

TEST(CsvIns, LinesFollowTheValidityGroups)
{
    InertialSample mag_only{};
    mag_only.mag_valid = true;
    mag_only.mag_x_mt = 0.0101;
    mag_only.mag_y_mt = -0.02;
    mag_only.mag_z_mt = 0.4567;

    InertialSample all{};
    all.gps_tow_ms_valid = true;
    all.gps_tow_ms = 604799999;
    all.imu_temp_c_valid = true;
    all.imu_temp_c = 25.5f;
    all.imu_range_valid = true;  // not printed
    all.acc_range_g = 8;
    all.acc_gyr_valid = true;
    all.acc_x_g = 0.012346;
    all.acc_y_g = -0.5;
    all.acc_z_g = 1.0;
    all.gyr_x_dps = 0.1;
    all.gyr_y_dps = -250.0;
    all.gyr_z_dps = 3.000006;
    all.mag_valid = true;
    all.mag_x_mt = 1.0;
    all.mag_y_mt = 2.0;
    all.mag_z_mt = 3.0;

    InertialSample imu_only = all;
    imu_only.gps_tow_ms_valid = false;
    imu_only.imu_temp_c_valid = false;
    imu_only.mag_valid = false;

    TempDir dir;
    // Accelerations and rates print with five decimals, and temperature, magnetometer and time of
    // week with three. So 0.012346 becomes 0.01235 and 604799999 ms becomes 604799.999. The range
    // flag adds no column.
    EXPECT_EQ(write_csv(dir, {mag_only, all, imu_only, InertialSample{}}),
              header +
                  ",,,,,,,,0.010,-0.020,0.457\r\n"
                  "604799.999,25.500,0.01235,-0.50000,1.00000,0.10000,-250.00000,3.00001,1.000,2.000,3.000\r\n"
                  ",,0.01235,-0.50000,1.00000,0.10000,-250.00000,3.00001,,,\r\n"
                  ",,,,,,,,,,\r\n");
}

TEST(CsvIns, OpenWritesTheHeaderAndAFailedOpenLeavesNothing)
{
    TempDir dir;
    EXPECT_EQ(write_csv(dir, {}), header);
    InertialCsvReport ins;
    EXPECT_FALSE(ins.open(dir.file("missing/run-ins.csv").c_str()));
    EXPECT_NE(ins.close(), 0);  // the reason stays
    // Only the file from the successful write remains; the failed open created nothing in the
    // directory.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"run-ins.csv"});
}

}  // namespace
