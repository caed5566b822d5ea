/*
 * Tests the tracking CSV report, which writes one 251-column line for each epoch flagged with
 * svs_tracked_valid. The line holds time, date and fix mode, then eight per-band satellite counts.
 * Next comes one C/N0 column per satellite and band, two bands side by side. It ends with one SBAS
 * satellite and its C/N0. Epochs without the flag write nothing. write_csv runs open, epoch, close
 * and publish, checks the file ends in CRLF and returns its lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "writers/csv_trk.h"

using namespace navdigest;

using namespace testsupport;

namespace {

// Unlike a split that drops empty pieces, n commas give n+1 fields, so empty columns still count.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

Epoch tracking_epoch()
{
    Epoch d{};
    d.svs_tracked_valid = true;
    return d;
}

// The header and data lines of a tracking CSV written from the epochs.
std::vector<std::string> write_csv(const TempDir& dir, const std::vector<Epoch>& epochs)
{
    const std::string path = dir.file("run-trk.csv");
    TrackingCsvReport trk;
    EXPECT_TRUE(trk.open(path.c_str()));
    for (const Epoch& d : epochs) trk.epoch(d);
    EXPECT_EQ(trk.close(), 0);
    EXPECT_EQ(trk.publish(), 0);
    const std::string text = read_file(path);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    return split_lines(text);
}

TEST(CsvTrk, HeaderNamesEveryColumn)
{
    TempDir dir;
    const auto lines = write_csv(dir, {});
    ASSERT_EQ(lines.size(), 1u);
    const auto header = fields(lines[0]);
    // 13 leading columns, plus 32 GPS, 14 GLONASS, 36 Galileo and 36 BeiDou satellites at two
    // bands each, plus 2 SBAS columns, make 251.
    ASSERT_EQ(header.size(), 251u);
    const std::vector<std::string> first = {"GPS Week", "GPS TOW [s]", "UTC Date", "UTC Time", "Fix Mode",
                                            "GPS L1",   "GPS L2",      "GLO G1",   "GLO G2",   "GAL E1",
                                            "GAL E2",   "BDS B1",      "BDS B2"};
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 13), first);
    const struct {
        size_t column;
        const char* name;
    } named[] = {{14, "1 L1"},  {15, "1 L2"},  {77, "32 L2"}, {78, "1 G1"},  {105, "14 G2"}, {106, "1 E1"},
                 {177, "36 E2"}, {178, "1 B1"}, {249, "36 B2"}, {250, "SBAS SV"}, {251, "SBAS CNo"}};
    // Columns here are 1-based. Each satellite's two bands are adjacent, so GPS satellite 32 L2
    // lands at 13 + 2*32 = 77.
    for (const auto& n : named) EXPECT_EQ(header[n.column - 1], n.name) << "column " << n.column;
}

TEST(CsvTrk, EpochWithoutTrackingWritesNothing)
{
    TempDir dir;
    Epoch d{};
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = 1000;
    // A C/N0 alone, without svs_tracked_valid, does not produce a line.
    d.cno_gps_l1[0] = 45.0f;
    EXPECT_EQ(write_csv(dir, {d}).size(), 1u);
}

TEST(CsvTrk, EmptyTrackingEpochIsTwoHundredFiftyCommas)
{
    TempDir dir;
    const auto lines = write_csv(dir, {tracking_epoch()});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string(250, ','));
}

TEST(CsvTrk, TimeModeAndCountsFillTheFirstThirteenColumns)
{
    TempDir dir;
    Epoch d = tracking_epoch();
    d.gps_week_valid = true;
    d.gps_week = 2311;
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = 345600050;
    d.utc_date_valid = true;
    d.utc_year = 2024;
    d.utc_month = 3;
    d.utc_day = 7;
    d.utc_time_valid = true;
    d.utc_hour = 1;
    d.utc_min = 2;
    d.utc_sec = 3.4569;  // cut, not rounded, to milliseconds
    d.pos_mode_valid = true;
    d.pos_mode = PositionMode::NoFix;
    // A zero count prints empty, while fix mode NoFix still prints 0; 255 prints as it is.
    d.svs_gps_l1 = 9;
    d.svs_gps_l2 = 0;
    d.svs_glo_g1 = 7;
    d.svs_glo_g2 = 6;
    d.svs_sbas = 3;  // has no column
    d.svs_gal_e1 = 5;
    d.svs_gal_e2 = 4;
    d.svs_bds_b1 = 11;
    d.svs_bds_b2 = 255;
    const auto lines = write_csv(dir, {d});
    ASSERT_EQ(lines.size(), 2u);
    const auto f = fields(lines[1]);
    ASSERT_EQ(f.size(), 251u);
    EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 13),
              (std::vector<std::string>{"2311", "345600.050", "2024-03-07", "01:02:03.456", "0", "9", "", "7", "6",
                                        "5", "4", "11", "255"}));
}

TEST(CsvTrk, SecondsAreCutToMillisecondsBeforePrinting)
{
    TempDir dir;
    Epoch d = tracking_epoch();
    d.utc_time_valid = true;
    d.utc_hour = 23;
    d.utc_min = 59;
    d.utc_sec = 59.9999;  // rounding would give 60.000
    const auto f = fields(write_csv(dir, {d})[1]);
    EXPECT_EQ(f[3], "23:59:59.999");
}

TEST(CsvTrk, EachSignalHasItsOwnColumn)
{
    struct Case {
        const char* what;
        void (*set)(Epoch&);
        size_t column;
        const char* text;
    };
    // C/N0 prints with one decimal, and 30.25 shows as 30.2.
    const Case cases[] = {
        {"GPS 1 L1", [](Epoch& d) { d.cno_gps_l1[0] = 45.3f; }, 14, "45.3"},
        {"GPS 1 L2", [](Epoch& d) { d.cno_gps_l2[0] = 38.0f; }, 15, "38.0"},
        {"GPS 32 L2", [](Epoch& d) { d.cno_gps_l2[31] = 30.25f; }, 77, "30.2"},
        {"GLONASS 1 G1", [](Epoch& d) { d.cno_glo_g1[0] = 41.0f; }, 78, "41.0"},
        {"GLONASS 14 G2", [](Epoch& d) { d.cno_glo_g2[13] = 33.0f; }, 105, "33.0"},
        {"Galileo 1 E1", [](Epoch& d) { d.cno_gal_e1[0] = 44.4f; }, 106, "44.4"},
        {"Galileo 36 E2", [](Epoch& d) { d.cno_gal_e2[35] = 29.9f; }, 177, "29.9"},
        {"BeiDou 1 B1", [](Epoch& d) { d.cno_bds_b1[0] = 50.0f; }, 178, "50.0"},
        {"BeiDou 36 B2", [](Epoch& d) { d.cno_bds_b2[35] = 20.0f; }, 249, "20.0"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Epoch d = tracking_epoch();
        c.set(d);
        const auto f = fields(write_csv(dir, {d})[1]);
        ASSERT_EQ(f.size(), 251u) << c.what;
        // Every other column of the line must stay empty.
        for (size_t col = 1; col <= 251; ++col)
            EXPECT_EQ(f[col - 1], col == c.column ? c.text : "") << c.what << ", column " << col;
    }
}

TEST(CsvTrk, SbasSatelliteFillsTheLastTwoColumns)
{
    TempDir dir;
    Epoch d = tracking_epoch();
    d.sbas_sv = 131;
    d.sbas_cno = 40.0f;
    const std::string line = write_csv(dir, {d})[1];
    // 249 commas put 131 in column 250 and 40.0 in column 251.
    EXPECT_EQ(line, std::string(249, ',') + "131,40.0");
}

TEST(CsvTrk, OnlyPositiveCnoIsPrinted)
{
    TempDir dir;
    Epoch d = tracking_epoch();
    d.cno_gps_l1[0] = -1.0f;
    d.cno_gps_l1[1] = std::nanf("");
    d.cno_gps_l1[2] = 0.04f;
    const auto f = fields(write_csv(dir, {d})[1]);
    // Indices 13, 15 and 17 are the L1 columns of GPS satellites 1, 2 and 3. A negative value and
    // NaN both leave the column empty.
    EXPECT_EQ(f[13], "");
    EXPECT_EQ(f[15], "");
    EXPECT_EQ(f[17], "0.0");  // above 0, however small
}

TEST(CsvTrk, FullEpochKeepsTheFieldCount)
{
    TempDir dir;
    Epoch d = tracking_epoch();
    // Every C/N0 near the float maximum, a negative SBAS C/N0 and 1e300 seconds still yield
    // exactly 251 fields. The empty epoch after them must print nothing carried over.
    for (float* cno : {d.cno_gps_l1, d.cno_gps_l2}) for (int i = 0; i < 32; ++i) cno[i] = 3.4e38f;
    for (float* cno : {d.cno_glo_g1, d.cno_glo_g2}) for (int i = 0; i < 14; ++i) cno[i] = 3.4e38f;
    for (float* cno : {d.cno_gal_e1, d.cno_gal_e2, d.cno_bds_b1, d.cno_bds_b2})
        for (int i = 0; i < 36; ++i) cno[i] = 3.4e38f;
    d.sbas_sv = 255;
    d.sbas_cno = -3.4e38f;
    d.utc_time_valid = true;
    d.utc_sec = 1e300;
    const auto lines = write_csv(dir, {d, tracking_epoch()});
    ASSERT_EQ(lines.size(), 3u);
    const auto f = fields(lines[1]);
    ASSERT_EQ(f.size(), 251u);
    // The float closest to 3.4e38 prints in full fixed notation, not as an exponent.
    EXPECT_EQ(f[13], "339999995214436424907732413799364296704.0");
    EXPECT_EQ(lines[2], std::string(250, ','));
}

TEST(CsvTrk, OpenFailureAndCloseWithoutFile)
{
    TempDir dir;
    TrackingCsvReport trk;
    EXPECT_FALSE(trk.open(dir.file("missing/run-trk.csv").c_str()));
    EXPECT_NE(trk.close(), 0);  // the reason stays
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

}  // namespace
