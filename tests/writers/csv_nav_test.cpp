/*
 * Tests the navigation CSV report. It covers the 29-column header, the formatting of each column,
 * and the columns derived from consecutive epochs: the time-of-week step and the 2D and 3D
 * position steps. Those steps need the previous epoch to carry the same kind of data. write_file
 * runs one report through open, epoch, close and publish into a fresh file, and write_rows splits
 * its data lines into fields. Each report starts with no previous epoch, so deltas never carry
 * over from an earlier file.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "support/assembler_support.h"
#include "util/gnss_time.h"
#include "support/support.h"
#include "writers/csv_nav.h"

using namespace navdigest;

namespace {

using testsupport::list_dir;
using testsupport::csv_fields;
using testsupport::read_file;
using testsupport::split_lines;
using testsupport::TempDir;

const char header[] =
    "GPS Week,GPS TOW [s],Pos Mode,INS Mode,Hdg Mode,SVs Tracked,SVs Used,UTC Date,UTC Time,Lat [deg],"
    "Lon [deg],Alt Ellips [m],SOG [m/s],COG [deg],Hdg [deg],Vert Vel [m/s],Roll [deg],Pitch [deg],Yaw [deg],"
    "PDOP,HDOP,EHPE [m],EVPE [m],Baseline 2D [m],Baseline 3D [m],Corr. Age [s],Delta TOW [ms],"
    "2D Delta Pos [m],3D Delta Pos [m]";

// Zero-based indices into a split row.
constexpr size_t COL_UTC_TIME = 8;
constexpr size_t COL_LAT = 9;
constexpr size_t COL_LON = 10;
constexpr size_t COL_COG = 13;
constexpr size_t COL_HDG = 14;
constexpr size_t COL_DELTA_TOW = 26;
constexpr size_t COL_DELTA_2D = 27;
constexpr size_t COL_DELTA_3D = 28;

// Writes the epochs into a fresh file and returns its whole text.
std::string write_file(const TempDir& dir, const std::vector<Epoch>& epochs, double heading_offset_deg = 0.0)
{
    const std::string path = dir.file("nav.csv");
    Options options;
    options.heading_offset_deg = heading_offset_deg;
    NavCsvReport nav(options);
    EXPECT_TRUE(nav.open(path.c_str()));
    for (const Epoch& epoch : epochs) nav.epoch(epoch);
    EXPECT_EQ(nav.close(), 0);
    EXPECT_EQ(nav.publish(), 0);
    return read_file(path);
}

// The data lines of the file, each split into its fields.
std::vector<std::vector<std::string>> write_rows(const std::vector<Epoch>& epochs,
                                                 double heading_offset_deg = 0.0)
{
    TempDir dir;
    const std::vector<std::string> lines = split_lines(write_file(dir, epochs, heading_offset_deg));
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
    return rows;
}

Epoch at_tow(uint32_t tow_ms)
{
    Epoch d{};
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = tow_ms;
    return d;
}

Epoch at_position(double lat_deg, double lon_deg, bool with_alt, double alt_m = 0.0)
{
    Epoch d{};
    d.lat_lon_deg_valid = true;
    d.lat_deg = lat_deg;
    d.lon_deg = lon_deg;
    d.alt_ellips_m_valid = with_alt;
    d.alt_ellips_m = alt_m;
    return d;
}

// close and publish both report success when no file was ever opened.
TEST(CsvNav, CloseWithoutOpenIsHarmless)
{
    NavCsvReport nav(Options{});
    EXPECT_EQ(nav.close(), 0);
    EXPECT_EQ(nav.publish(), 0);
}

TEST(CsvNav, OpenFailureLeavesNothing)
{
    TempDir dir;
    NavCsvReport nav(Options{});
    EXPECT_FALSE(nav.open(dir.file("missing/nav.csv").c_str()));
    EXPECT_NE(nav.close(), 0);  // the reason stays
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(CsvNav, HeaderIsTheFirstLine)
{
    TempDir dir;
    EXPECT_EQ(write_file(dir, {}), std::string(header) + "\r\n");
}

// Twenty-nine empty fields are separated by twenty-eight commas.
TEST(CsvNav, EmptyEpochIsTwentyEightCommas)
{
    TempDir dir;
    EXPECT_EQ(write_file(dir, {Epoch{}}), std::string(header) + "\r\n" + std::string(28, ',') + "\r\n");
}

TEST(CsvNav, EveryColumnFormatted)
{
    Epoch d{};
    d.gps_week_valid = true;
    d.gps_week = 2300;
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = 123456789;
    d.pos_mode_valid = true;
    d.pos_mode = PositionMode::RtkFixed;
    d.ins_mode_valid = true;
    d.ins_mode = 1;
    d.hdg_mode_valid = true;
    d.hdg_mode = PositionMode::RtkFloat;
    d.svs_tracked_valid = true;
    d.svs_tracked = 20;
    d.svs_used_valid = true;
    d.svs_used = 18;
    d.utc_date_valid = true;
    d.utc_year = 2024;
    d.utc_month = 3;
    d.utc_day = 5;
    d.utc_time_valid = true;
    d.utc_hour = 7;
    d.utc_min = 8;
    d.utc_sec = 9.1239;
    d.lat_lon_deg_valid = true;
    d.lat_deg = 47.12345678;
    d.lon_deg = -122.5;
    d.alt_ellips_m_valid = true;
    d.alt_ellips_m = 123.45678;
    d.sog_mps_valid = true;
    d.sog_mps = 1.234;
    d.cog_deg_valid = true;
    d.cog_deg = 12.3456;
    d.hdg_deg_valid = true;
    d.hdg_deg = 350.0;
    d.vert_vel_mps_valid = true;
    d.vert_vel_mps = -0.126;
    d.roll_deg_valid = true;
    d.roll_deg = 1.26;
    d.pitch_deg_valid = true;
    d.pitch_deg = -2.04;
    d.yaw_deg_valid = true;
    d.yaw_deg = 359.96;  // yaw is printed as it is, without wrapping
    d.pdop_valid = true;
    d.pdop = 1.23;
    d.hdop_valid = true;
    d.hdop = 0.87;
    d.ehpe_m_valid = true;
    d.ehpe_m = 0.016;
    d.evpe_m_valid = true;
    d.evpe_m = 0.031;
    d.baseline_valid = true;
    d.baseline_2d_m = 1.2346;
    d.baseline_3d_m = 1.5;
    d.corr_age_s_valid = true;
    d.corr_age_s = 2.26;

    TempDir dir;
    const std::vector<std::string> lines = split_lines(write_file(dir, {d}));
    ASSERT_EQ(lines.size(), 2u);
    // Each column rounds in its own way. 123456789 ms prints as 123456.789 s, and 9.1239 s is cut
    // to 09.123. Altitude gets four decimals, -0.126 m/s becomes -0.13, and roll and pitch get one
    // decimal. Yaw 359.96 becomes 360.0 unwrapped. Modes print as numbers, with RtkFixed as 4 and
    // RtkFloat as 3. The three delta columns stay empty for a first epoch.
    EXPECT_EQ(lines[1],
              "2300,123456.789,4,1,3,20,18,2024-03-05,07:08:09.123,47.1234567800,-122.5000000000,123.4568,1.23,"
              "12.346,350.000,-0.13,1.3,-2.0,360.0,1.2,0.9,0.02,0.03,1.235,1.500,2.3,,,");
}

TEST(CsvNav, DeltaTow)
{
    struct Case {
        const char* name;
        std::vector<Epoch> epochs;
        std::vector<std::string> delta;  // column 27 of every line
    };
    // Across the week end, GPS_WEEK_MILLIS - 100 followed by 100 gives 200, not a negative step.
    // An epoch without time breaks the chain, so the next timed epoch gets no delta either.
    const Case cases[] = {
        {"first epoch has none", {at_tow(1000)}, {""}},
        {"100 ms apart", {at_tow(1000), at_tow(1100)}, {"", "100"}},
        {"same time", {at_tow(1000), at_tow(1000)}, {"", "0"}},
        {"week rollover", {at_tow(GPS_WEEK_MILLIS - 100), at_tow(100)}, {"", "200"}},
        {"epoch without time between", {at_tow(1000), Epoch{}, at_tow(1200), at_tow(1300)},
         {"", "", "", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = write_rows(c.epochs);
        ASSERT_EQ(rows.size(), c.delta.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 29u);
            EXPECT_EQ(rows[i][COL_DELTA_TOW], c.delta[i]) << "line " << i;
        }
    }
}

TEST(CsvNav, PositionDeltas)
{
    struct Case {
        const char* name;
        std::vector<Epoch> epochs;
        std::string delta_2d;  // of the last line
        std::string delta_3d;
    };
    // 0.001° north gives 111.195 m. Adding the 10 m rise gives sqrt(111.195^2 + 10^2) ≈ 111.644 m.
    // The 3D step needs altitude on both epochs. An epoch without position in between leaves the
    // following one without any delta.
    const Case cases[] = {
        {"with altitude", {at_position(0, 0, true, 0.0), at_position(0.001, 0, true, 10.0)}, "111.195", "111.644"},
        {"altitude absent now", {at_position(0, 0, true), at_position(0.001, 0, false)}, "111.195", ""},
        {"altitude absent before", {at_position(0, 0, false), at_position(0.001, 0, true)}, "111.195", ""},
        {"first epoch", {at_position(0, 0, true)}, "", ""},
        {"previous without position", {Epoch{}, at_position(0.001, 0, true)}, "", ""},
        {"position lost between",
         {at_position(0, 0, true), at_tow(1000), at_position(0.001, 0, true)}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = write_rows(c.epochs);
        ASSERT_EQ(rows.size(), c.epochs.size());
        const std::vector<std::string>& last = rows.back();
        ASSERT_EQ(last.size(), 29u);
        EXPECT_EQ(last[COL_DELTA_2D], c.delta_2d);
        EXPECT_EQ(last[COL_DELTA_3D], c.delta_3d);
    }
}

TEST(CsvNav, EpochWithoutPositionLeavesPositionColumnsEmpty)
{
    const auto rows = write_rows({at_position(0, 0, true), at_tow(1000)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][COL_LAT], "");
    EXPECT_EQ(rows[1][COL_LON], "");
    EXPECT_EQ(rows[1][COL_DELTA_2D], "");
    EXPECT_EQ(rows[1][COL_DELTA_3D], "");
}

// A position that is no number or lies off the globe is printed as
// received, but no distance is measured to or from it.
TEST(CsvNav, PositionOffTheGlobeIsPrintedButMeasuresNoDistance)
{
    // A NaN latitude, longitude 181 and infinite altitude each break the chain. Every bad epoch is
    // followed directly by another bad one or by the last, so no row after the first gets a delta.
    // The infinite altitude blocks even the 2D step.
    const auto rows = write_rows({at_position(0, 0, true), at_position(std::nan(""), 0, true),
                                  at_position(0.001, 0, true), at_position(0.002, 181.0, true),
                                  at_position(0.003, 0, true, HUGE_VAL), at_position(0.001, 0, true)});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1][COL_LAT], "nan");
    EXPECT_EQ(rows[3][COL_LON], "181.0000000000");
    // Index 11 is the Alt Ellips column.
    EXPECT_EQ(rows[4][11], "inf");
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][COL_DELTA_2D], "") << i;
        EXPECT_EQ(rows[i][COL_DELTA_3D], "") << i;
    }
}

// The second file's epoch is 100 ms and 0.001° after the first file's, yet its delta columns stay
// empty.
TEST(CsvNav, DeltasDoNotCrossFiles)
{
    TempDir dir;
    Epoch d = at_position(0, 0, true);
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = 1000;
    write_file(dir, {d});
    d.gps_tow_ms = 1100;
    d.lat_deg = 0.001;
    const auto rows = write_rows({d});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][COL_DELTA_TOW], "");
    EXPECT_EQ(rows[0][COL_DELTA_2D], "");
}

// COG rounds to three decimals and wraps into [0, 360). 359.9996 rounds to 360.000 and prints as
// 0.000, while 359.9994 stays 359.999.
TEST(CsvNav, CourseRoundedAndWrapped)
{
    const struct {
        double cog_deg;
        const char* text;
    } cases[] = {
        {359.9996, "0.000"}, {12.3456, "12.346"}, {0.0, "0.000"}, {359.9994, "359.999"}, {180.0004, "180.000"},
    };
    for (const auto& c : cases) {
        Epoch d{};
        d.cog_deg_valid = true;
        d.cog_deg = c.cog_deg;
        const auto rows = write_rows({d});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][COL_COG], c.text) << c.cog_deg;
    }
}

// The offset is added before rounding and wrapping. 350 + 20 gives 10.000, 10 - 20 gives 350.000,
// and -0.0001 prints as 0.000 with no sign.
TEST(CsvNav, HeadingWithOffsetRoundedAndWrapped)
{
    const struct {
        double hdg_deg;
        double offset_deg;
        const char* text;
    } cases[] = {
        {350.0, 20.0, "10.000"},   {10.0, -20.0, "350.000"}, {-0.0001, 0.0, "0.000"},
        {359.9996, 0.0, "0.000"},  {123.4564, 0.0, "123.456"}, {90.0, 180.0, "270.000"},
        {200.0, 180.0, "20.000"},
    };
    for (const auto& c : cases) {
        Epoch d{};
        d.hdg_deg_valid = true;
        d.hdg_deg = c.hdg_deg;
        const auto rows = write_rows({d}, c.offset_deg);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][COL_HDG], c.text) << c.hdg_deg << " + " << c.offset_deg;
    }
}

// Seconds are truncated, not rounded, so 59.9999 never becomes 60.000, and 5.0005 gives 05.000.
TEST(CsvNav, UtcSecondsCutToMilliseconds)
{
    const struct {
        uint8_t hour;
        uint8_t min;
        double sec;
        const char* text;
    } cases[] = {
        {23, 59, 59.9999, "23:59:59.999"},
        {0, 0, 5.0005, "00:00:05.000"},
        {12, 30, 0.0, "12:30:00.000"},
    };
    for (const auto& c : cases) {
        Epoch d{};
        d.utc_time_valid = true;
        d.utc_hour = c.hour;
        d.utc_min = c.min;
        d.utc_sec = c.sec;
        const auto rows = write_rows({d});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][COL_UTC_TIME], c.text);
    }
}

}  // namespace
