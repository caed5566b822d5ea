/*
 * Checks how reference trajectories in NMEA, CSV and GPX text become timed positions. Every test
 * goes through parse, which builds a parser for one kind, feeds it numbered lines and then calls
 * finish. The parser's collector holds what came out: the samples, a count of skipped lines per
 * reason with the first such line, and one error text when the reference is unusable. Expected
 * times are GPS microseconds built from UTC dates, so leap seconds and rollovers appear as plain
 * differences. The last test maps file names to a reference kind by their extension.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/reference_read.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

// GPS microseconds of a UTC time.
int64_t utc(int32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, double s)
{
    return utc_to_gps_us(y, mo, d, h, mi, s);
}

std::string with_checksum(const std::string& body)
{
    // The NMEA checksum is the XOR of every byte between "$" and "*", written as two uppercase hex
    // digits. The sum stays below 256, so the 8-byte tail always fits "*", two digits and the
    // terminator.
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// Feeds the lines to a parser of the kind; true when the reference is usable.
bool parse(ReferenceKind kind, const std::vector<std::string>& lines, std::unique_ptr<ReferenceParser>& parser)
{
    // The parser is stored in the caller's pointer before any line is read, so a test can read the
    // collector's error even when parsing fails.
    parser = make_reference_parser(kind, "ref");
    // Pre-incremented below, so the first line is 1; the line numbers in the errors and in
    // first_skipped count the same way.
    uint64_t number = 0;
    for (const std::string& line : lines)
        if (!parser->line(line, ++number)) return false;
    // Only reached when every line was accepted; finish alone decides whether the whole reference
    // is usable, for example whether a date was ever seen.
    return parser->finish();
}

TEST(NmeaReference, GgaDatedByRmcHeightWithTheGeoidSeparation)
{
    std::unique_ptr<ReferenceParser> p;
    ASSERT_TRUE(parse(ReferenceKind::Nmea,
                      {
                          // Before any date: kept until the RMC dates it.
                          with_checksum("GNGGA,235959.50,4807.038,N,01131.000,E,4,12,0.9,545.4,M,47.0,M,1.0,0001"),
                          with_checksum("GNRMC,235959.50,A,4807.038,N,01131.000,E,0.0,0.0,311216,,,R"),
                          with_checksum("GPGGA,235960.50,4807.038,N,01131.000,E,4,12,0.9,545.4,M,47.0,M,,"),
                          "$GPGGA,000000.50,4807.038,N,01131.000,E,4,12,0.9,545.4,M,47.0,M,,*00",  // wrong checksum
                          with_checksum("GPGGA,000001.50,4807.038,S,01131.000,W,1,12,0.9,545.4,M,,M,,"),
                          with_checksum("GPGGA,000002.50,,,,,0,00,,,M,,M,,"),
                          with_checksum("GPGGA,000002.50,4807.038,N,01131.000,E,1,12,0.9,545.4,M,47.0,M,,"),
                      },
                      p))
        << p->collector().error();
    const auto& s = p->collector().samples();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].gps_us, utc(2016, 12, 31, 23, 59, 59.5));
    // With the inserted second, 23:59:60.5 is one real second after 23:59:59.5.
    EXPECT_EQ(s[1].gps_us, utc(2016, 12, 31, 23, 59, 60.5));  // the leap second
    // Past midnight without a new date: the next day.
    EXPECT_EQ(s[2].gps_us, utc(2017, 1, 1, 0, 0, 1.5));
    // The step from 23:59:60.5 to 00:00:01.5 passes through 00:00:00.5, which makes two seconds.
    EXPECT_EQ(s[2].gps_us - s[1].gps_us, 2000000);
    EXPECT_NEAR(s[0].lat_deg, 48 + 7.038 / 60, 1e-12);
    EXPECT_NEAR(s[0].lon_deg, 11 + 31.0 / 60, 1e-12);
    // The height is the GGA altitude plus the geoid separation: 545.4 + 47.0 = 592.4.
    EXPECT_NEAR(s[0].height_m, 592.4, 1e-9);
    EXPECT_NEAR(s[2].lat_deg, -(48 + 7.038 / 60), 1e-12);
    EXPECT_NEAR(s[2].lon_deg, -(11 + 31.0 / 60), 1e-12);
    EXPECT_NEAR(s[2].height_m, 545.4, 1e-9);  // no separation given
    EXPECT_EQ(p->collector().skipped(ReferenceSkip::BadChecksum), 1u);
    EXPECT_EQ(p->collector().first_skipped(ReferenceSkip::BadChecksum), 4u);
    EXPECT_EQ(p->collector().skipped(ReferenceSkip::NoFix), 1u);
    EXPECT_EQ(p->collector().skipped_text(),
              "1 with a wrong checksum (first at line 4), 1 without a fix (first at line 6)");
}

TEST(NmeaReference, ZdaDatesToo)
{
    std::unique_ptr<ReferenceParser> p;
    ASSERT_TRUE(parse(ReferenceKind::Nmea,
                      {with_checksum("GPZDA,120000.00,18,12,2024,00,00"),
                       with_checksum("GPGGA,120000.00,4807.038,N,01131.000,E,2,12,0.9,545.4,M,47.0,M,,")},
                      p));
    EXPECT_EQ(p->collector().samples().at(0).gps_us, utc(2024, 12, 18, 12, 0, 0.0));
}

struct BadCase {
    ReferenceKind kind;
    std::vector<std::string> lines;
    const char* error;
};

TEST(ReferenceText, WhatMakesAReferenceUnusableIsNamedWithItsLine)
{
    const BadCase cases[] = {
        {ReferenceKind::Nmea, {with_checksum("GPGGA,120000.00,4807.038,N,01131.000,E,1,12,0.9,545.4,M,47.0,M,,")},
         "ref: no date (RMC or ZDA) for the GGA positions"},
        {ReferenceKind::Nmea,
         {with_checksum("GPZDA,120000.00,18,12,2024,00,00"),
          with_checksum("GPGGA,120001.00,4807.038,N,01131.000,E,1,12,0.9,545.4,M,47.0,M,,"),
          with_checksum("GPGGA,120000.00,4807.038,N,01131.000,E,1,12,0.9,545.4,M,47.0,M,,")},
         "ref:3: the time goes backwards"},
        {ReferenceKind::Nmea, {"no NMEA at all"}, "ref: no usable position in it"},
        {ReferenceKind::Csv, {}, "ref: empty: no header line"},
        {ReferenceKind::Csv, {"time,lat,lon"}, "ref:1: the header lacks the column(s) utc (or gps_week and tow_s), lat_deg, lon_deg, height_m"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg", "x"}, "ref:1: the header lacks the column(s) height_m"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg,height_m", "2024-12-18T12:00:00Z,48.1,abc,500"}, "ref:2: \"abc\" is no number"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg,height_m", "2024-12-18T12:00:00Z,nan,11,500"}, "ref:2: a coordinate is no finite number"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg,height_m", "2024-12-18T12:00:00Z,91,11,500"},
         "ref:2: the position lies off the globe (latitude beyond 90 or longitude beyond 180 degrees)"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg,height_m", "18.12.2024 12:00,48,11,500"},
         "ref:2: time \"18.12.2024 12:00\" is no ISO 8601 UTC time"},
        {ReferenceKind::Csv, {"gps_week,tow_s,lat_deg,lon_deg,height_m", "2345,604800,48,11,500"},
         "ref:2: time of week \"604800\" is outside 0 to 604800 s"},
        {ReferenceKind::Csv, {"utc,lat_deg,lon_deg,height_m", ",,,"}, "ref: no usable position in it"},
        {ReferenceKind::Gpx, {"<gpx><trk><trkseg><trkpt lat=\"48\" lon=\"11\"><ele>5</ele><time>noon</time></trkpt>"},
         "ref:1: time \"noon\" is no ISO 8601 UTC time"},
    };
    for (const BadCase& c : cases) {
        std::unique_ptr<ReferenceParser> p;
        // The expected text is streamed as context, so a failure shows which case it came from.
        EXPECT_FALSE(parse(c.kind, c.lines, p)) << c.error;
        EXPECT_EQ(p->collector().error(), c.error);
    }
}

TEST(CsvReference, UtcOrGpsTimeAndTheNavigationCsv)
{
    std::unique_ptr<ReferenceParser> p;
    // The header is matched case-insensitively with spaces trimmed, the columns may come in any
    // order, and unknown columns are ignored. The empty line gives no sample. "+01:00" moves
    // 01:00:01.25 back to 00:00:01.25 UTC, and a time with no offset is read as UTC.
    ASSERT_TRUE(parse(ReferenceKind::Csv,
                      {"Height_M, UTC ,lat_deg,lon_deg,extra", "500.5,2016-12-31T23:59:60.250Z,48.5,11.25,x",
                       "501,2017-01-01 00:00:00.25+00:00,48.5,11.25,", "502,2017-01-01T01:00:01.25+01:00,48.5,11.25,",
                       "", "503,2017-01-01T00:00:02.25,48.5,11.25,"},
                      p))
        << p->collector().error();
    const auto& s = p->collector().samples();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].gps_us, utc(2016, 12, 31, 23, 59, 60.25));
    // The leap second 23:59:60.25 lies one second before 00:00:00.25.
    EXPECT_EQ(s[1].gps_us - s[0].gps_us, 1000000);
    EXPECT_EQ(s[2].gps_us - s[1].gps_us, 1000000);
    EXPECT_EQ(s[3].gps_us - s[2].gps_us, 1000000);
    EXPECT_EQ(s[0].height_m, 500.5);

    // Reusing p makes parse replace it with a new parser. Week 2345 at 604799.9 s to week 2346 at
    // 0.1 s is 0.2 s, and the repeated last line is counted as RepeatedTime instead of being a
    // second sample.
    ASSERT_TRUE(parse(ReferenceKind::Csv,
                      {"gps_week,tow_s,lat_deg,lon_deg,height_m", "2345,604799.9,48,11,500", "2346,0.1,48,11,500",
                       "2346,0.1,48,11,500"},
                      p));
    ASSERT_EQ(p->collector().samples().size(), 2u);
    EXPECT_EQ(p->collector().samples()[1].gps_us - p->collector().samples()[0].gps_us, 200000);  // over the rollover
    EXPECT_EQ(p->collector().skipped(ReferenceSkip::RepeatedTime), 1u);

    const std::string nav_header =
        "GPS Week,GPS TOW [s],Pos Mode,INS Mode,Hdg Mode,SVs Tracked,SVs Used,UTC Date,UTC Time,Lat [deg],Lon [deg],"
        "Alt Ellips [m],SOG [m/s],COG [deg],Hdg [deg],Vert Vel [m/s],Roll [deg],Pitch [deg],Yaw [deg],PDOP,HDOP,"
        "EHPE [m],EVPE [m],Baseline 2D [m],Baseline 3D [m],Corr. Age [s],Delta TOW [ms],2D Delta Pos [m],3D Delta Pos [m]";
    // The first data row has no coordinates and is skipped as NoFix. The trailing "\r" on the
    // second row must not spoil its last field.
    ASSERT_TRUE(parse(ReferenceKind::Csv,
                      {nav_header,
                       "2345,302400.000,0,0,,,,2024-12-18,11:59:42.000,,,,,,,,,,,,,,,,,,,,",
                       "2345,302400.100,4,0,4,20,14,2024-12-18,11:59:42.100,48.1234567890,11.5678901234,521.3000,"
                       "0.15,35.000,35.800,0.00,0.0,-0.8,35.0,1.8,1.0,0.01,0.02,955.5,955.6,5.0,100,0.001,0.001\r"},
                      p))
        << p->collector().error();
    ASSERT_EQ(p->collector().samples().size(), 1u);
    // 2345 × 604800 + 302400 = 1,418,558,400 s, then multiplied by 10^6 with the 0.100 s of the
    // time of week added as 100000 µs.
    EXPECT_EQ(p->collector().samples()[0].gps_us, (2345 * int64_t{604800} + 302400) * 1000000 + 100000);
    EXPECT_EQ(p->collector().samples()[0].lat_deg, 48.1234567890);
    EXPECT_EQ(p->collector().samples()[0].height_m, 521.3);
    EXPECT_EQ(p->collector().skipped(ReferenceSkip::NoFix), 1u);
}

TEST(GpxReference, PointsOnOneLineOrOverSeveral)
{
    std::unique_ptr<ReferenceParser> p;
    // Attributes may be quoted with double or single quotes, and a point may spread over several
    // lines.
    ASSERT_TRUE(parse(ReferenceKind::Gpx,
                      {"<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"48.5\" lon=\"11.25\">"
                       "<ele>500.5</ele><time>2024-12-18T12:00:00.000Z</time></trkpt><trkpt lat='48.6' lon='11.35'>"
                       "<ele>501</ele><time>2024-12-18T12:00:01Z</time></trkpt>",
                       "<trkpt", "  lat=\"48.7\"", "  lon=\"11.45\">", "<ele>", "502", "</ele>",
                       "<time>2024-12-18T12:00:02Z</time>", "</trkpt>",
                       "<trkpt lat=\"48.8\" lon=\"11.5\"><ele>3</ele></trkpt>", "</trkseg></trk></gpx>"},
                      p))
        << p->collector().error();
    const auto& s = p->collector().samples();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].gps_us, utc(2024, 12, 18, 12, 0, 0.0));
    EXPECT_EQ(s[1].lat_deg, 48.6);
    EXPECT_EQ(s[2].lon_deg, 11.45);
    EXPECT_EQ(s[2].height_m, 502.0);
    EXPECT_EQ(p->collector().skipped(ReferenceSkip::NoTime), 1u);
    EXPECT_EQ(p->collector().first_skipped(ReferenceSkip::NoTime), 10u);
}

TEST(ReferenceKind, ByTheExtensionInAnyCase)
{
    // The extension is compared in any case. ".qbp.json" counts as Qbp while a bare ".json" does
    // not, and a name that is nothing but ".csv" is Unknown.
    EXPECT_EQ(reference_kind("a/b.QBP"), ReferenceKind::Qbp);
    EXPECT_EQ(reference_kind("b.qbp.json"), ReferenceKind::Qbp);
    EXPECT_EQ(reference_kind("b.Nmea"), ReferenceKind::Nmea);
    EXPECT_EQ(reference_kind("b.gpx"), ReferenceKind::Gpx);
    EXPECT_EQ(reference_kind("b.CSV"), ReferenceKind::Csv);
    EXPECT_EQ(reference_kind("b.json"), ReferenceKind::Unknown);
    EXPECT_EQ(reference_kind(".csv"), ReferenceKind::Unknown);
    EXPECT_EQ(reference_kind("b.txt"), ReferenceKind::Unknown);
}

}  // namespace
