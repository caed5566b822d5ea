/*
 * Tests a C-style INS CSV writer that keeps one open file across calls, so Open, Line and Close
 * come in that order. Each returns 0 on success. Open writes the header, each Line writes one CRLF
 * row per the validity groups, and Close returns 1 when nothing is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "writers/csv_ins.h"

using namespace testsupport;

namespace {

const std::string header =
    "GPS TOW [s],IMU Temp [C],Acc X [g],Acc Y [g],Acc Z [g],Gyr X [deg/s],Gyr Y [deg/s],Gyr Z [deg/s],"
    "Mag X [mT],Mag Y [mT],Mag Z [mT]\r\n";

std::string write_csv(const TempDir& dir, const std::vector<GTM_InsDataSet>& records)
{
    const std::string path = dir.file("run-ins.csv");
    // Zero-initialised options are used for every file these tests write.
    const CSV_Options options{};
    EXPECT_EQ(GT_GTM_CSV_INS_Open(path.c_str(), &options), 0u);
    for (const GTM_InsDataSet& r : records) EXPECT_EQ(GT_GTM_CSV_INS_Line(&r), 0u);
    EXPECT_EQ(GT_GTM_CSV_INS_Close(), 0u);
    return read_file(path);
}

TEST(CsvIns, LinesFollowTheValidityGroups)
{
    GTM_InsDataSet mag_only{};
    mag_only.mag_valid = true;
    mag_only.mag_x_mt = 0.0101;
    mag_only.mag_y_mt = -0.02;
    mag_only.mag_z_mt = 0.4567;

    GTM_InsDataSet all{};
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

    GTM_InsDataSet imu_only = all;
    imu_only.gps_tow_ms_valid = false;
    imu_only.imu_temp_c_valid = false;
    imu_only.mag_valid = false;

    TempDir dir;
    // The same rows as the report class: five decimals for accelerations and rates, three for
    // time, temperature and magnetometer, and no column for the range.
    EXPECT_EQ(write_csv(dir, {mag_only, all, imu_only, GTM_InsDataSet{}}),
              header +
                  ",,,,,,,,0.010,-0.020,0.457\r\n"
                  "604799.999,25.500,0.01235,-0.50000,1.00000,0.10000,-250.00000,3.00001,1.000,2.000,3.000\r\n"
                  ",,0.01235,-0.50000,1.00000,0.10000,-250.00000,3.00001,,,\r\n"
                  ",,,,,,,,,,\r\n");
}

TEST(CsvIns, OpenWritesTheHeaderAndCloseReportsNothingOpen)
{
    TempDir dir;
    EXPECT_EQ(write_csv(dir, {}), header);
    // The helper has already closed the file, so this Close finds nothing open.
    EXPECT_EQ(GT_GTM_CSV_INS_Close(), 1u);
    const CSV_Options options{};
    EXPECT_EQ(GT_GTM_CSV_INS_Open(dir.file("missing/run-ins.csv").c_str(), &options), 1u);
    // A failed Open leaves nothing open, so Close again returns 1.
    EXPECT_EQ(GT_GTM_CSV_INS_Close(), 1u);
}

}  // namespace
