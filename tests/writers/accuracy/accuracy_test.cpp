/*
 * Drives the accuracy CSV and JSON reports with synthetic fixes near a fixed reference point and
 * checks the written rows and JSON fragments. fix builds an epoch at a given latitude with a
 * height 0.25 m above the reference and optional EHPE/EVPE. time_at stamps it in GPS week 2345,
 * with a UTC value that moves by the same milliseconds as the time of week. feed hands the epoch
 * over as a detail carrying only that time. File-backed reports are opened, fed, closed and
 * published before their file is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"
#include "writers/accuracy/accuracy_csv.h"
#include "writers/accuracy/accuracy_json.h"

using namespace navdigest;
using namespace testsupport;

namespace {

constexpr double LAT = 48.0;
constexpr double LON = 11.0;
constexpr double H = 500.0;

Epoch fix(PositionMode mode, double lat, bool height, bool ehpe)
{
    Epoch e{};
    e.pos_mode_valid = true;
    e.pos_mode = mode;
    e.lat_lon_deg_valid = true;
    e.lat_deg = lat;
    e.lon_deg = LON;
    e.alt_ellips_m_valid = height;
    e.alt_ellips_m = H + 0.25;
    e.ehpe_m_valid = ehpe;
    e.ehpe_m = 0.5;
    e.evpe_m_valid = ehpe;
    e.evpe_m = 0.75;
    return e;
}

RecordTime time_at(uint32_t tow_ms)
{
    RecordTime t{};
    t.gps_week_valid = t.gps_tow_ms_valid = t.utc_valid = true;
    t.gps_week = 2345;
    t.gps_tow_ms = tow_ms;
    // tow_ms must be at least 302400000, because the subtraction is unsigned. tow 302400000 maps
    // to the base UTC value, and each later millisecond adds one.
    t.utc_ms = 1734523182000 + (tow_ms - 302400000);
    return t;
}

void feed(Report& report, const Epoch& e, uint32_t tow_ms)
{
    const RecordTime t = time_at(tow_ms);
    report.epoch_detail(e, EpochDetail{&t, nullptr, nullptr});
}

TEST(AccuracyCsv, RowsOfMatchedEpochsEmptyWhereNotComputable)
{
    TempDir dir;
    const Reference point(LAT, LON, H);
    AccuracyCsvReport csv(point);
    ASSERT_TRUE(csv.open(dir.file("a-accuracy.csv").c_str()));
    feed(csv, fix(PositionMode::RtkFixed, LAT + 1e-5, true, true), 302400000);
    feed(csv, fix(PositionMode::Sps, LAT, false, false), 302400100);
    feed(csv, fix(PositionMode::NoFix, LAT, true, true), 302400200);  // not compared
    feed(csv, fix(static_cast<PositionMode>(12), LAT, true, false), 302400300);
    ASSERT_EQ(csv.close(), 0);
    ASSERT_EQ(csv.publish(), 0);
    const std::vector<std::string> lines = split_lines(read_file(dir.file("a-accuracy.csv")));
    // The header plus three rows: the NoFix epoch yields no row.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "GPS Week,GPS TOW [s],UTC,Fix Mode,East [m],North [m],Up [m],Horizontal [m],3D [m],Along [m],Cross [m],"
              "EHPE [m],EVPE [m],Beyond EHPE,Span [s]");
    // 1e-5 degrees of latitude shows as 1.1120 m north. With 0.25 m up, the 3D distance is
    // sqrt(1.112^2 + 0.25^2) ≈ 1.1397. That exceeds the 0.5 m EHPE, hence the 1 under Beyond EHPE.
    EXPECT_EQ(lines[1], "2345,302400.000,2024-12-18T11:59:42.000Z,rtk_fixed,0.0000,1.1120,0.2500,1.1120,1.1397,,,"
                        "0.500,0.750,1,");
    // The SPS epoch has no height and no EHPE/EVPE, so Up, 3D and those columns stay empty.
    EXPECT_EQ(lines[2], "2345,302400.100,2024-12-18T11:59:42.100Z,sps,0.0000,0.0000,,0.0000,,,,,,,");
    // A mode value outside the named ones is printed as its number.
    EXPECT_EQ(lines[3], "2345,302400.300,2024-12-18T11:59:42.300Z,12,0.0000,0.0000,0.2500,0.0000,0.2500,,,,,,");
}

TEST(AccuracyJson, TheShapeOfTheDocument)
{
    const Reference point(LAT, LON, H);
    AccuracyJsonReport json(point, nullptr);
    feed(json, fix(PositionMode::RtkFixed, LAT + 1e-5, true, true), 302400000);
    feed(json, fix(PositionMode::Sps, LAT, false, false), 302400100);
    // The figures are gathered in memory with no headline and no file opened, then rendered here.
    const std::string text = accuracy_json_text(point, json.figures());
    EXPECT_NE(text.find("\"reference\": {\n    \"path\": null,\n    \"kind\": \"point\",\n    \"samples\": 1,\n"
                        "    \"start_utc\": null,\n    \"end_utc\": null\n  }"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"epochs\": {\n    \"with_fix\": 2,\n    \"matched\": 2,\n    \"unmatched\": {\n"
                        "      \"before_reference\": 0,\n      \"after_reference\": 0,\n      \"reference_gap\": 0\n"),
              std::string::npos)
        << text;
    // No height from the SPS epoch: one vertical value (the ellipsoid bends
    // by 0.1 micrometre over the 1.1 m north); no movement: no along track;
    // EHPE from one epoch.
    EXPECT_NE(text.find("\"vertical_m\": {\n      \"count\": 1,\n      \"mean\": 0.24999990"), std::string::npos) << text;
    EXPECT_NE(text.find("\"along_m\": {\n      \"mean\": null,\n      \"rms\": null\n    }"), std::string::npos) << text;
    EXPECT_NE(text.find("\"beyond_ehpe_share\": 1\n"), std::string::npos) << text;
    const size_t by_mode = text.find("\"by_mode\": {\n    \"sps\": {");
    ASSERT_NE(by_mode, std::string::npos) << text;
    EXPECT_NE(text.find("\"rtk_fixed\": {", by_mode), std::string::npos);
    EXPECT_EQ(text.find("\"dgps\""), std::string::npos);
    EXPECT_NE(text.find("\"twice_drms_m\": "), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(AccuracyJson, TheHeadlineForTheBatch)
{
    // The reference samples lie at tow 302401 s and 302402 s. The fixes at 302400 s and 302403 s
    // therefore fall one before and one after the reference, and none match.
    std::vector<ReferenceSample> s = {{(2345 * int64_t{604800} + 302401) * 1000000, LAT, LON, H},
                                      {(2345 * int64_t{604800} + 302402) * 1000000, LAT, LON, H}};
    const Reference truth("csv", "t.csv", s);
    AccuracyHeadline headline;
    AccuracyJsonReport json(truth, &headline);
    TempDir dir;
    ASSERT_TRUE(json.open(dir.file("a.json").c_str()));
    feed(json, fix(PositionMode::Sps, LAT, true, false), 302400000);
    feed(json, fix(PositionMode::Sps, LAT, true, false), 302403000);
    // finish fills the headline. With no matched epoch, the horizontal 95th percentile stays NaN.
    json.finish(RunSummary{});
    EXPECT_TRUE(headline.present);
    EXPECT_EQ(headline.with_fix, 2u);
    EXPECT_EQ(headline.matched, 0u);
    EXPECT_EQ(headline.before, 1u);
    EXPECT_EQ(headline.after, 1u);
    EXPECT_TRUE(std::isnan(headline.horizontal_p95_m));
    ASSERT_EQ(json.close(), 0);
    ASSERT_EQ(json.publish(), 0);
    const std::string text = read_file(dir.file("a.json"));
    EXPECT_NE(text.find("\"start_utc\": \"2024-12-18T11:59:43.000Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"matched\": 0,"), std::string::npos);
    // With nothing matched, no mode gets an entry.
    EXPECT_NE(text.find("\"by_mode\": {}"), std::string::npos) << text;
}

}  // namespace
