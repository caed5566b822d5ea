/*
 * Writes the inertial CSV through one file-scope file, buffer and line buffer. Open closes any
 * file still open, creates the report file and writes the header. Each Line call adds one record,
 * and Close ends the file. Because the state lives at file scope, only one inertial CSV is open at
 * a time.
 */
#include "writers/csv_ins.h"

#include <clocale>
#include <cstdio>

#include "writers/writer_text.h"

namespace {

FILE* csv_file = nullptr;
GT_GTM_FileBuffer csv_buffer;

// Eleven doubles of at most 316 characters each in "%.3f" and their commas.
char line_buf[4096];

}  // namespace

uint32_t GT_GTM_CSV_INS_Open(const char* path, const CSV_Options*)
{
    // With the "C" numeric locale the decimal point is '.', so no locale can put a ',' inside a
    // number and shift the columns.
    std::setlocale(LC_NUMERIC, "C");
    // An open file would share the buffer with the new one.
    GT_GTM_CSV_INS_Close();
    csv_file = GT_GTM_CreateReport(path, csv_buffer);
    if (!csv_file) return 1;
    std::fputs("GPS TOW [s],IMU Temp [C],Acc X [g],Acc Y [g],Acc Z [g],Gyr X [deg/s],Gyr Y [deg/s],Gyr Z [deg/s],"
               "Mag X [mT],Mag Y [mT],Mag Z [mT]\r\n",
               csv_file);
    std::fflush(csv_file);
    return 0;
}

uint32_t GT_GTM_CSV_INS_Line(const GTM_InsDataSet* data)
{
    // A record that arrives before Open or after Close is dropped, yet still returns 0.
    if (!csv_file) return 0;

    TextLine line(line_buf, sizeof line_buf);
    if (data->gps_tow_ms_valid) line.millis(data->gps_tow_ms);
    line.put(',');
    if (data->imu_temp_c_valid) line.fixed(data->imu_temp_c, 3);
    line.put(',');
    if (data->acc_gyr_valid) {
        const double values[] = {data->acc_x_g,   data->acc_y_g,   data->acc_z_g,
                                 data->gyr_x_dps, data->gyr_y_dps, data->gyr_z_dps};
        // Every one of the six values takes its trailing comma, so the magnetometer fields start
        // right after it.
        for (const double v : values) line.fixed(v, 5).put(',');
    } else {
        // Six commas keep the six missing acceleration and gyro columns empty, with the columns
        // after them in place.
        line.put(",,,,,,");
    }
    if (data->mag_valid)
        line.fixed(data->mag_x_mt, 3).put(',').fixed(data->mag_y_mt, 3).put(',').fixed(data->mag_z_mt, 3);
    else
        line.put(",,");
    line.crlf();
    line.write(csv_file);
    return 0;
}

uint32_t GT_GTM_CSV_INS_Close()
{
    // Returns 1 when no file is open.
    if (!csv_file) return 1;
    std::fclose(csv_file);
    csv_file = nullptr;
    return 0;
}
