/*
 * Tests the nmea2qbp converter by turning NMEA text into a QBP log and checking that log through
 * the reports navdigest writes from it: the navigation CSV, the tracking CSV, the message CSV and
 * the stats text. Most tests call convert to run both programs in a TempDir and then load a CSV
 * with read_csv. They then look up rows by UTC time or read whole columns through Csv. Tests that
 * build their own input assemble it with sentence, which appends the checksum. The table-driven
 * tests share one directory and convert each log only once, keyed by log name.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/support.h"

using namespace testsupport;

namespace {

using Row = std::vector<std::string>;

// Path of a recorded log kept in the source tree's test data.
std::string real_log(const std::string& name) { return source_dir() + "/tests/data/real-nmea/" + name; }

// Splits at every comma with no quoting rules, keeping empty fields: "a,,b" gives three fields,
// "a," gives "a" and "", and "" gives one empty field.
Row split_csv(const std::string& line)
{
    Row fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        // With no comma left, npos as the length takes the rest of the line.
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// A CSV report as rows of fields; the header row is rows[0].
struct Csv {
    std::vector<Row> rows;

    // Index of the header field with this name. An unknown name records a non-fatal failure and
    // returns 0, so the caller goes on reading the first column rather than throwing.
    size_t column(const std::string& name) const
    {
        for (size_t i = 0; i < rows.at(0).size(); ++i)
            if (rows[0][i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // The row whose UTC time is the one given.
    const Row* at_utc(const std::string& utc) const
    {
        // Data rows start at 1, past the header. Rows too short to have the column are passed
        // over, and the first row that matches is returned.
        const size_t c = column("UTC Time");
        for (size_t i = 1; i < rows.size(); ++i)
            if (rows[i].size() > c && rows[i][c] == utc) return &rows[i];
        return nullptr;
    }
    std::vector<std::string> values(const std::string& name) const
    {
        std::vector<std::string> out;
        const size_t c = column(name);
        // at() throws if a row is shorter than the header.
        for (size_t i = 1; i < rows.size(); ++i) out.push_back(rows[i].at(c));
        return out;
    }
};

// Blank lines are dropped, so rows[0] is the first non-empty line. EXPECT rather than ASSERT
// because this helper returns a value.
Csv read_csv(const std::string& path)
{
    Csv csv;
    for (const std::string& line : split_lines(read_file(path)))
        if (!line.empty()) csv.rows.push_back(split_csv(line));
    EXPECT_FALSE(csv.rows.empty()) << path;
    return csv;
}

// Converts an NMEA log into name.qbp (or name.qbp.json) in the directory.
RunResult nmea2qbp(const TempDir& dir, const std::string& input, const std::string& output,
                   const std::string& options = "")
{
    // The options and output go into the shell line unquoted, so one options string can carry
    // several flags. Only the input path is quoted. The command runs inside the directory, so a
    // relative output lands there.
    return run_command(tool_path("nmea2qbp") + " " + options + " -o " + output + " " + shell_quote(input),
                       dir.path());
}

// Converts an NMEA log and runs the real binary on the result; the reports
// are left in the directory under the base name.
void convert(const TempDir& dir, const std::string& input, const std::string& base, const std::string& options = "")
{
    // A failed ASSERT here returns only from this helper; the calling test goes on and finds the
    // reports missing.
    const RunResult r = nmea2qbp(dir, input, base + ".qbp", options);
    ASSERT_EQ(r.status, 0) << r.output;
    // navdigest writes its reports next to the log, named from the base name (base.csv,
    // base-trk.csv, base-stats.txt and so on).
    const RunResult n = run_navdigest({base + ".qbp"}, dir.path());
    ASSERT_EQ(n.status, 0) << n.output;
}

// One NMEA sentence with its checksum and a CR LF.
std::string sentence(const std::string& body)
{
    // The checksum is the XOR of every byte of the body, the part between "$" and "*". For
    // example, body "A" gives 0x41 and the tail "*41\r\n".
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    // Six characters and the NUL fit in eight.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// strtod gives 0 for an empty or non-numeric field.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Epochs of the real logs as the navigation CSV must show them: NMEA values
// worked out by hand from the sentences named, GPS time with the leap
// seconds of the recording's date.
struct NavCase {
    // Every string member is the CSV field exactly as printed, and an empty string means the field
    // must be empty. Only lat, lon, sog and cog are compared as numbers with a tolerance.
    const char* log;
    const char* utc_time;
    const char* week;
    const char* tow;
    const char* date;
    const char* pos_mode;
    const char* svs_used;
    const char* lat;   // empty: no position
    const char* lon;
    const char* alt;
    double sog;        // < 0: no speed
    double cog;        // < 0: not checked (too slow for its direction to survive mm/s)
    const char* pdop;
    const char* hdop;
    const char* ehpe;
    const char* evpe;
    const char* hdg_mode;
    const char* hdg;
    const char* corr_age;
};

// Worked through the first case: the latitude 4134.49795459 is 41 + 34.49795459/60 =
// 41.5749659098. The altitude 278.161 + (-31.442) = 246.719 is printed "246.7190". The speed of
// 0.148 knots is 0.0761 m/s. For the time, 13:28:19.6 UTC plus 18 leap seconds is 13:28:37.6 GPS
// on a Wednesday, so TOW = 3 × 86400 + 48517.6 = 307717.600.
const NavCase nav_cases[] = {
    // GNGGA,132819.60,4134.49795459,N,09345.03431408,W,2,10,0.9,278.161,M,-31.442,M,6.6,0133
    // GNRMC,132819.60,A,...,0.148,124.888,180320 (no GSA: no DOPs)
    {"nmea-rtk.nmea", "13:28:19.600", "2097", "307717.600", "2020-03-18", "2", "10", "41.5749659098",
     "-93.7505719013", "246.7190", 0.0761, -1, "", "", "0.00", "0.00", "", "", "6.6"},
    // GNGGA,133901.50,4134.50180366,N,09345.03586734,W,4,19,0.7,280.829,M,-31.442,M,7.5,0002
    {"nmea-rtk.nmea", "13:39:01.500", "2097", "308359.500", "2020-03-18", "4", "19", "41.5750300610",
     "-93.7505977890", "249.3870", 0.0093, -1, "", "", "0.00", "0.00", "", "", "7.5"},
    // GPGGA,165010.000,4143.6057,N,08338.0788,W,6,00,50.0,203.8,M,-33.7,M; GPRMC V ... 0.60,231.03 ... E
    // GPGSA,A,2,...,50.0,50.0,50.0; 2010: 15 leap seconds
    {"garmin-10x.nmea", "16:50:10.000", "1593", "60625.000", "2010-07-18", "5", "0", "41.7267616667",
     "-83.6346466667", "170.1000", 0.3087, -1, "50.0", "50.0", "0.00", "0.00", "", "", ""},
    // GPGGA,165019.000,,,,,0,00,... no fix, the receiver's clock still runs
    {"garmin-10x.nmea", "16:50:19.000", "1593", "60634.000", "2010-07-18", "0", "", "", "", "", -1, -1, "", "",
     "", "", "", "", ""},
    // GPRMC,095255.810,V,... alone: no fix; 2007: 14 leap seconds
    {"haicom-305N.nmea", "09:52:55.810", "1422", "35589.810", "2007-04-08", "0", "", "", "", "", -1, -1, "", "",
     "", "", "", "", ""},
    // GPGGA,095346.793,2712.6494,S,15303.1153,E,1,07,01.3,7.5,M,42.2,M; GPGSA ... 3.0,1.3,2.7
    // GPRMC,095346.793,A,...,2.22,194.09,080407
    {"haicom-305N.nmea", "09:53:46.793", "1422", "35640.793", "2007-04-08", "1", "7", "-27.2108233333",
     "153.0519216667", "49.7000", 1.1421, 194.09, "3.0", "1.3", "0.00", "0.00", "", "", ""},
    // GPGGA,003833.000,4404.1271062,N,12118.8438377,W,5,14,0.8,1127.630,M,-20.300,M,1.000
    // GNGSA ... 1.7,0.8,1.6; GNRMC ... 000.0,171.0; GNTHS,244.65,A
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "2203", "175131.000", "2022-03-29", "3", "14", "44.0687851033",
     "-121.3140639617", "1107.3300", 0.0, -1, "1.7", "0.8", "0.00", "0.00", "4", "244.650", "1.0"},
    // GNGGA,223745.00,3806.62964,N,12237.61382,W,2,12,0.54,83.1,M,-29.5,M; GNGSA ... 0.99,0.54,0.83
    // GNGST,223745.00,228650,2.5,2.4,126,0.98,1.0,3.1; GNRMC speed 0.040 without a course
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "2113", "599883.000", "2020-07-11", "2", "12", "38.1104940000",
     "-122.6268970000", "53.6000", -1, -1, "1.0", "0.5", "1.40", "3.10", "", "", ""},
    // GNGGA,231408.00,4503.94632,N,00739.54368,E,5,12,0.82,257.4,M,47.2,M,0.0,0041, after binary bytes
    {"ublox-zed-f9r.nmea", "23:14:08.000", "2361", "515666.000", "2025-04-11", "3", "12", "45.0657720000",
     "7.6590613333", "304.6000", -1, -1, "1.4", "0.8", "0.09", "0.09", "", "", "0.0"},
};

TEST(Nmea2qbp, NavigationCsvReproducesTheRecordedEpochs)
{
    TempDir dir;
    std::map<std::string, Csv> navs;
    for (const NavCase& c : nav_cases) {
        // Base name is the log name up to its last dot, so the reports of different logs in the
        // shared directory do not overwrite each other.
        const std::string base = std::string(c.log).substr(0, std::string(c.log).rfind('.'));
        // Converts a log on its first case; later cases of the same log reuse the CSV already
        // read.
        if (!navs.count(c.log)) {
            convert(dir, real_log(c.log), base);
            navs[c.log] = read_csv(dir.file(base + ".csv"));
        }
        const Csv& nav = navs[c.log];
        const Row* row = nav.at_utc(c.utc_time);
        ASSERT_NE(row, nullptr) << c.log << " " << c.utc_time;
        // Captures row and nav by reference, so each lookup reads the current case's row.
        auto field = [&](const char* name) { return row->at(nav.column(name)); };
        SCOPED_TRACE(std::string(c.log) + " " + c.utc_time);
        EXPECT_EQ(field("GPS Week"), c.week);
        EXPECT_EQ(field("GPS TOW [s]"), c.tow);
        EXPECT_EQ(field("UTC Date"), c.date);
        EXPECT_EQ(field("Pos Mode"), c.pos_mode);
        EXPECT_EQ(field("SVs Used"), c.svs_used);
        EXPECT_EQ(field("Alt Ellips [m]"), c.alt);
        // Degrees to ten places, as printed; the last digit may round either way.
        if (*c.lat) {
            // 1.5e-10 is one and a half units in the tenth decimal place.
            EXPECT_NEAR(number(field("Lat [deg]")), number(c.lat), 1.5e-10);
            EXPECT_NEAR(number(field("Lon [deg]")), number(c.lon), 1.5e-10);
        } else {
            EXPECT_EQ(field("Lat [deg]"), "");
            EXPECT_EQ(field("Lon [deg]"), "");
        }
        if (c.sog >= 0) {
            // SOG is printed to two decimals, so 0.0761 shows as "0.08", and 0.0051 admits that
            // rounding.
            EXPECT_NEAR(number(field("SOG [m/s]")), c.sog, 0.0051);
        } else {
            EXPECT_EQ(field("SOG [m/s]"), "");
        }
        // A negative cog leaves the column unchecked, whatever it holds.
        if (c.cog >= 0) {
            EXPECT_NEAR(number(field("COG [deg]")), c.cog, 0.05);
        }
        EXPECT_EQ(field("PDOP"), c.pdop);
        EXPECT_EQ(field("HDOP"), c.hdop);
        EXPECT_EQ(field("EHPE [m]"), c.ehpe);
        EXPECT_EQ(field("EVPE [m]"), c.evpe);
        EXPECT_EQ(field("Hdg Mode"), c.hdg_mode);
        EXPECT_EQ(field("Hdg [deg]"), c.hdg);
        EXPECT_EQ(field("Corr. Age [s]"), c.corr_age);
    }
}

// The fix quality of every GGA of a log, in order.
std::vector<std::string> gga_qualities(const std::string& path)
{
    // Lines are split at LF only, so a CR stays on the last field; the quality field is untouched
    // by it.
    std::vector<std::string> out;
    for (const std::string& line : split_lines(read_file(path), "\n")) {
        const size_t at = line.find("GGA,");
        // Keeps only sentences whose first "GGA," sits right after "$" and a two-letter talker, as
        // in "$GPGGA," or "$GNGGA,". Field 6 is then the fix quality, counting "$GPGGA" as field
        // 0.
        if (line.empty() || line[0] != '$' || at != 3) continue;
        out.push_back(split_csv(line).at(6));
    }
    return out;
}

TEST(Nmea2qbp, EveryEpochKeepsItsFixModeAndTime)
{
    // GGA quality to position mode: SPS, DGNSS, RTK fixed and float, DR.
    const std::map<std::string, std::string> mode_of = {{"0", "0"}, {"1", "1"}, {"2", "2"},
                                                        {"4", "4"}, {"5", "3"}, {"6", "5"}};
    // mode_of maps GGA quality to Pos Mode; for example quality 6 gives 5 and quality 5 gives 3,
    // as in the nav_cases table.
    for (const char* log : {"nmea-rtk.nmea", "garmin-10x.nmea", "skytraq-PX1172RH_DS.nmea", "ublox-zed-f9r.nmea"}) {
        SCOPED_TRACE(log);
        TempDir dir;
        convert(dir, real_log(log), "log");
        const Csv nav = read_csv(dir.file("log.csv"));
        const std::vector<std::string> qualities = gga_qualities(real_log(log));
        const std::vector<std::string> modes = nav.values("Pos Mode");
        // One navigation row per GGA sentence, in the same order, so the two vectors pair up by
        // index.
        ASSERT_EQ(modes.size(), qualities.size());
        for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], mode_of.at(qualities[i])) << i;
        // Each epoch has its time; no two share one.
        const std::vector<std::string> tows = nav.values("GPS TOW [s]");
        // Strictly increasing TOW; an empty field would read as 0 and fail here.
        for (size_t i = 1; i < tows.size(); ++i) EXPECT_GT(number(tows[i]), number(tows[i - 1])) << i;
    }
}

// One expected field of the tracking CSV: column is either a satellite-and-signal header such as
// "18 L1" holding C/N0 to one decimal, or a per-constellation count such as "GPS L1".
struct TrackCase {
    const char* log;
    const char* utc_time;
    const char* column;
    const char* value;  // empty: not tracked
};

// GLONASS G1 columns are numbered by frequency channel plus 8: channel -7 is column 1 and channel
// +5 is column 13.
const TrackCase track_cases[] = {
    // GPGSV,4,2,16,16,25,306,30,18,68,358,39,...,1 (L1 C/A)
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "18 L1", "39.0"},
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "5 L1", ""},  // 05,01,047, in view, no C/N0
    // GLGSV,3,1,10,66,09,027,,67,56,054,40,...: slot 3 is on channel +5, column 5 + 8
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "13 G1", "40.0"},
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "1 G1", "13.0"},  // 74: slot 10, channel -7
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "3 E1", "40.0"},  // GAGSV 03,44,149,40,...,7 (E1)
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "27 B1", "44.0"},  // GBGSV 27,78,059,44,...,1 (B1I)
    // GPGSV 44, 46, 51 are SBAS 131, 133, 138; the epoch keeps the last
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "SBAS SV", "138"},
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "SBAS CNo", "43.0"},
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "GPS L1", "6"},
    {"ublox-neo-m9n-nmea.nmea", "22:37:45.000", "GLO G1", "8"},
    // GPGSV,1,1,04,25,70,260,50,...,6 (L2C) and GAGSV,2,1,05,11,62,045,41,36,61,251,51,...,2 (E5b)
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "25 L1", "46.0"},
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "25 L2", "50.0"},
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "36 E1", "42.0"},
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "36 E2", "51.0"},
    {"skytraq-PX1172RH_DS.nmea", "00:38:33.000", "GPS L2", "4"},
    // GPGSV,3,1,10,16,74,173,09,23,42,310,07,...: at 10 dB-Hz and below a signal is not tracked
    {"garmin-10x.nmea", "16:50:10.000", "16 L1", ""},
    {"garmin-10x.nmea", "16:50:10.000", "31 L1", "13.0"},
    {"garmin-10x.nmea", "16:50:07.000", "16 L1", "27.0"},
};

TEST(Nmea2qbp, TrackingCsvHoldsTheGsvCarrierToNoise)
{
    TempDir dir;
    std::map<std::string, Csv> tracks;
    for (const TrackCase& c : track_cases) {
        const std::string base = std::string(c.log).substr(0, std::string(c.log).rfind('.'));
        if (!tracks.count(c.log)) {
            convert(dir, real_log(c.log), base);
            tracks[c.log] = read_csv(dir.file(base + "-trk.csv"));
        }
        const Csv& trk = tracks[c.log];
        const Row* row = trk.at_utc(c.utc_time);
        ASSERT_NE(row, nullptr) << c.log << " " << c.utc_time;
        EXPECT_EQ(row->at(trk.column(c.column)), c.value) << c.log << " " << c.utc_time << " " << c.column;
    }
}

TEST(Nmea2qbp, GapShowsAsOneStepInDeltaTow)
{
    TempDir dir;
    // "--gap 2:1.5" leaves 1.5 s out of the recording.
    convert(dir, real_log("nmea-rtk.nmea"), "rtk", "--gap 2:1.5");
    const Csv nav = read_csv(dir.file("rtk.csv"));
    const std::vector<std::string> deltas = nav.values("Delta TOW [ms]");
    // 122 epochs at 10 Hz less the 15 that 1.5 s covers.
    ASSERT_EQ(deltas.size(), 122u - 15u);
    std::map<std::string, int> count;
    for (const std::string& d : deltas) ++count[d];
    // Every 100 ms but the first line, the 1.5 s left out, and the recording's own gap.
    EXPECT_EQ(count, (std::map<std::string, int>{{"", 1}, {"100", 104}, {"1600", 1}, {"629900", 1}}));
    const Row* after = nav.at_utc("13:28:23.100");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->at(nav.column("Delta TOW [ms]")), "1600");
    EXPECT_EQ(nav.at_utc("13:28:21.600"), nullptr);
}

TEST(Nmea2qbp, StartWeekAndTowPutTheRolloverWhereAsked)
{
    TempDir dir;
    convert(dir, real_log("nmea-rtk.nmea"), "rtk", "--start-week 2345 --start-tow 604799");
    const Csv nav = read_csv(dir.file("rtk.csv"));
    const auto week = nav.column("GPS Week"), tow = nav.column("GPS TOW [s]"), delta = nav.column("Delta TOW [ms]");
    // rows[1] is the first epoch, and it takes the start time given.
    EXPECT_EQ(nav.rows[1][week], "2345");
    EXPECT_EQ(nav.rows[1][tow], "604799.000");
    // 18 leap seconds in 2024: GPS 2345/604799 is UTC 2024-12-21 23:59:41.
    EXPECT_EQ(nav.rows[1][nav.column("UTC Date")], "2024-12-21");
    EXPECT_EQ(nav.rows[1][nav.column("UTC Time")], "23:59:41.000");
    // Ten epochs at 100 ms fill 604799.000 to 604799.900, and the eleventh wraps to TOW 0 of the
    // next week.
    EXPECT_EQ(nav.rows[10][tow], "604799.900");
    EXPECT_EQ(nav.rows[11][week], "2346");
    EXPECT_EQ(nav.rows[11][tow], "0.000");
    EXPECT_EQ(nav.rows[11][delta], "100");
    EXPECT_EQ(nav.rows.back()[week], "2346");
    EXPECT_EQ(nav.rows.back()[tow], "640.900");
}

TEST(Nmea2qbp, ShiftDaysMovesGpsAndUtcTimeTogether)
{
    TempDir dir;
    // Seven days is exactly one GPS week, so only the week number and the date change while TOW
    // and time of day stay.
    convert(dir, real_log("haicom-305N.nmea"), "haicom", "--shift-days 7");
    const Csv nav = read_csv(dir.file("haicom.csv"));
    EXPECT_EQ(nav.rows[1][nav.column("GPS Week")], "1423");
    EXPECT_EQ(nav.rows[1][nav.column("GPS TOW [s]")], "35589.810");
    EXPECT_EQ(nav.rows[1][nav.column("UTC Date")], "2007-04-15");
    EXPECT_EQ(nav.rows[1][nav.column("UTC Time")], "09:52:55.810");
}

TEST(Nmea2qbp, RepeatReplaysTheRecordingWithTheTimeRunningOn)
{
    TempDir dir;
    convert(dir, real_log("garmin-10x.nmea"), "garmin", "--repeat 3");
    const Csv nav = read_csv(dir.file("garmin.csv"));
    // Header plus 14 epochs per pass, three passes.
    ASSERT_EQ(nav.rows.size(), 1u + 3 * 14);
    // One pass lasts from 60622 to 60664 s, one step more to the next pass.
    const auto tow = nav.column("GPS TOW [s]"), lat = nav.column("Lat [deg]");
    // Row 14 ends the first pass. Each pass spans 42 s and the next starts one 1 s step later, so
    // each starts 43 s after the one before.
    EXPECT_EQ(nav.rows[14][tow], "60664.000");
    EXPECT_EQ(nav.rows[15][tow], "60665.000");
    EXPECT_EQ(nav.rows[15][nav.column("Delta TOW [ms]")], "1000");
    EXPECT_EQ(nav.rows[15][lat], nav.rows[1][lat]);
    // Row 29 opens the third pass at 60665 + 43 = 60708. On a Sunday-based week that is 16:51:48
    // GPS, and less the 15 leap seconds of 2010 it is 16:51:33 UTC.
    EXPECT_EQ(nav.rows[29][tow], "60708.000");
    EXPECT_EQ(nav.rows[29][nav.column("UTC Time")], "16:51:33.000");
}

TEST(Nmea2qbp, ReceiverIdentityAndRateOpenTheLog)
{
    TempDir dir;
    convert(dir, real_log("nmea-rtk.nmea"), "rtk");
    const std::string stats = read_file(dir.file("rtk-stats.txt"));
    // The Product ID is the input file's name. The frequency line keeps a space before its CR LF,
    // and the match depends on it.
    EXPECT_NE(stats.find("Receiver Name:      Trimble NMEA with RTK-4 fix.\r\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Product ID:         nmea-rtk.nmea\r\n"), std::string::npos);
    EXPECT_NE(stats.find("Solution Frequency: 10.0 Hz \r\n"), std::string::npos);
    convert(dir, real_log("haicom-305N.nmea"), "haicom");
    // A log with epochs 1 s apart reports 1.0 Hz.
    EXPECT_NE(read_file(dir.file("haicom-stats.txt")).find("Solution Frequency: 1.0 Hz \r\n"), std::string::npos);
}

// Text of a report with the lines that name the input file taken out.
std::string without_input_name(const std::string& text, const std::string& input)
{
    // Splits at LF and puts the LF back, so CRs survive and both reports are compared with their
    // own line endings.
    std::string out;
    for (const std::string& line : split_lines(text, "\n"))
        if (line.find(input) == std::string::npos && line.rfind("Generated by ", 0) != 0) out += line + "\n";
    return out;
}

TEST(Nmea2qbp, BinaryAndJsonFormsGiveTheSameReports)
{
    for (const char* log : {"skytraq-PX1172RH_DS.nmea", "ublox-neo-m9n-nmea.nmea"}) {
        SCOPED_TRACE(log);
        TempDir dir;
        ASSERT_EQ(run_command("mkdir bin json", dir.path()).status, 0);
        // Both forms get the same sender, so the message CSVs can match field for field.
        ASSERT_EQ(nmea2qbp(dir, real_log(log), "bin/log.qbp", "--sender 4242").status, 0);
        ASSERT_EQ(nmea2qbp(dir, real_log(log), "json/log.qbp.json", "--json --sender 4242").status, 0);
        ASSERT_EQ(run_navdigest({"log.qbp"}, dir.file("bin")).status, 0);
        ASSERT_EQ(run_navdigest({"log.qbp.json"}, dir.file("json")).status, 0);
        std::vector<std::string> bin_files = list_dir(dir.file("bin"));
        // Only the binary run leaves an error-bytes file, and it must be empty. Every other report
        // name must appear in both directories.
        std::erase(bin_files, "log.qbp");
        std::erase(bin_files, "log-errors.bin");
        std::vector<std::string> json_files = list_dir(dir.file("json"));
        std::erase(json_files, "log.qbp.json");
        ASSERT_EQ(bin_files, json_files);
        EXPECT_TRUE(read_bytes(dir.file("bin/log-errors.bin")).empty());
        for (const std::string& name : bin_files) {
            const std::string bin = read_file(dir.file("bin/" + name));
            EXPECT_EQ(without_input_name(bin, "log.qbp"),
                      without_input_name(read_file(dir.file("json/" + name)), "log.qbp.json"))
                << name;
        }
        // Some message line begins with the chosen sender, 4242, and type 258.
        EXPECT_NE(read_file(dir.file("bin/log-msg.csv")).find("\r\n4242,258,"), std::string::npos);
    }
}

TEST(Nmea2qbp, GgaQualityTableAndColdStart)
{
    // A receiver without time, then one epoch per GGA quality 0 to 9.
    std::string log = sentence("GPGGA,,,,,,0,,,,M,,M,,") + sentence("GPGSV,1,1,02,15,00,000,44,17,00,000,37") +
                      sentence("GPRMC,,V,,,,,,,,,,N") + sentence("GPGGA,,,,,,0,,,,M,,M,,") +
                      sentence("GPRMC,,V,,,,,,,,,,N");
    for (int q = 0; q <= 9; ++q) {
        char t[16];
        // "1200%02d.00" gives 120000.00 for quality 0 through 120009.00 for quality 9, one second
        // per epoch.
        std::snprintf(t, sizeof t, "1200%02d.00", q);
        log += sentence(std::string("GPGGA,") + t + ",5050.4122,N,00420.8266,E," + std::to_string(q) +
                        ",08,1.0,100.0,M,46.0,M,,");
        log += sentence(std::string("GPRMC,") + t + ",A,5050.4122,N,00420.8266,E,0.00,0.0,120319,,,A");
    }
    TempDir dir;
    write_file(dir.file("q.nmea"), log);
    convert(dir, dir.file("q.nmea"), "q");
    const Csv nav = read_csv(dir.file("q.csv"));
    // Header, two epochs without time, then one per quality.
    ASSERT_EQ(nav.rows.size(), 1u + 2 + 10);
    // Beyond mode_of, quality 3 is read as 1, 7 and 8 as 0, and 9 as 6. Quality 0 still makes an
    // epoch.
    EXPECT_EQ(nav.values("Pos Mode"),
              (std::vector<std::string>{"0", "0", "0", "1", "2", "1", "4", "3", "5", "0", "0", "6"}));
    // No time yet: the epochs are there, with the satellites seen, without time.
    EXPECT_EQ(nav.rows[1][nav.column("GPS TOW [s]")], "");
    // Only the first timeless epoch had a GSV, with two satellites.
    EXPECT_EQ(nav.rows[1][nav.column("SVs Tracked")], "2");
    EXPECT_EQ(nav.rows[2][nav.column("SVs Tracked")], "");
    // Row 3 is the quality 0 epoch: it has a time but no position.
    EXPECT_EQ(nav.rows[3][nav.column("UTC Time")], "12:00:00.000");
    EXPECT_EQ(nav.rows[3][nav.column("Lat [deg]")], "");
    // 100.0 m above the geoid plus 46.0 m of geoid height gives 146.0000.
    EXPECT_EQ(nav.rows[4][nav.column("Alt Ellips [m]")], "146.0000");
}

TEST(Nmea2qbp, DamagedAndForeignBytesAreSkippedAndCounted)
{
    const std::string gga = sentence("GPGGA,120000.00,5050.4122,N,00420.8266,E,1,08,1.0,100.0,M,46.0,M,,");
    std::string bad_sum = sentence("GPGGA,120001.00,5050.4122,N,00420.8266,E,1,08,1.0,100.0,M,46.0,M,,");
    // Alters the last checksum digit, which sits just before the CR LF, so this sentence no longer
    // checks.
    bad_sum[bad_sum.size() - 3] ^= 1;
    // Checksum digits in lower case are good ones too.
    std::string lower = sentence("GPGGA,120003.00,5050.4122,N,00420.8266,E,1,08,1.0,100.0,M,46.0,M,,");
    // Lowers every character from "*" on, which leaves the checksum value unchanged.
    for (size_t i = lower.find('*'); i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    // Binary messages of other protocols between the sentences, with a "$" and a NUL among them.
    const char raw[] = {'\xb5', '\x62', '\x01', '\x07', '$', '\0', '\xff', '\r', '$', '\x10', '\n', '\0'};
    const std::string binary(raw, sizeof raw);
    // The "# Name:" line supplies the receiver name. The "$" ending "junk$" opens the 12:00:02
    // sentence, whose own "$" was cut off. The log ends in a GGA cut short with no checksum.
    const std::string log = "# Name: hand-made\n" + gga + sentence("GPRMC,120000.00,A,5050.4122,N,00420.8266,E,1.0,90.0,120319,,,A") +
                            bad_sum + binary + std::string(200000, 'x') + "$GPGGA,no checksum\n" +
                            "junk$" + sentence("GPGGA,120002.00,5050.4122,N,00420.8266,E,2,09,1.0,100.0,M,46.0,M,,").substr(1) +
                            std::string(3000, '$') + "\r" + lower + "\n\n" +
                            sentence("PXXX,1,2,3") + sentence("GPXYZ,1") + "$GPGGA,120004.00,5050.41";
    TempDir dir;
    write_file(dir.file("d.nmea"), log);
    const RunResult r = nmea2qbp(dir, dir.file("d.nmea"), "d.qbp");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(" 1 with a bad checksum,"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" 2 of other kinds ignored;"), std::string::npos) << r.output;
    ASSERT_EQ(run_navdigest({"d.qbp"}, dir.path()).status, 0);
    const Csv nav = read_csv(dir.file("d.csv"));
    // 12:00:01 has the bad checksum and 12:00:04 is cut short, so three epochs remain, the
    // lower-case one among them.
    EXPECT_EQ(nav.values("UTC Time"), (std::vector<std::string>{"12:00:00.000", "12:00:02.000", "12:00:03.000"}));
    EXPECT_EQ(nav.values("SVs Used"), (std::vector<std::string>{"8", "9", "8"}));
    // Only the first epoch has an RMC; its 1.0 knot is 0.514 m/s, printed 0.51.
    EXPECT_EQ(nav.values("SOG [m/s]"), (std::vector<std::string>{"0.51", "", ""}));
    EXPECT_NE(read_file(dir.file("d-stats.txt")).find("Receiver Name:      hand-made\r\n"), std::string::npos);
}

TEST(Nmea2qbp, ALogWithoutADateNeedsAStartTime)
{
    TempDir dir;
    std::string noise;
    uint32_t x = 12345;
    // A linear congruential sequence keeps its top byte each step, giving fixed noise that holds
    // no date.
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    write_file(dir.file("noise.nmea"), noise);
    const RunResult r = nmea2qbp(dir, dir.file("noise.nmea"), "n.qbp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("has no date"), std::string::npos) << r.output;

    // GGA alone has no date, and these two straddle midnight.
    write_file(dir.file("t.nmea"), sentence("GPGGA,235959.50,5050.4122,N,00420.8266,E,1,08,1.0,100.0,M,46.0,M,,") +
                                       sentence("GPGGA,000000.50,5050.4122,N,00420.8266,E,1,08,1.0,100.0,M,46.0,M,,"));
    convert(dir, dir.file("t.nmea"), "t", "--start-week 2000 --start-tow 100");
    const Csv nav = read_csv(dir.file("t.csv"));
    // Given a start time, the midnight wrap counts as one second forward, not back a day.
    EXPECT_EQ(nav.values("GPS TOW [s]"), (std::vector<std::string>{"100.000", "101.000"}));
    EXPECT_EQ(nav.values("GPS Week"), (std::vector<std::string>{"2000", "2000"}));
}

TEST(Nmea2qbp, BadOptionsAreRefused)
{
    TempDir dir;
    const std::string input = real_log("garmin-10x.nmea");
    // Each set is refused: a gap without its colon or with a non-number, a start week or TOW given
    // alone, a start time with a day shift, zero repeats, sender 70000, TOW 604800 (one past the
    // week's last second) and an unknown flag.
    for (const char* options : {"--gap 5", "--gap a:1", "--start-week 2000", "--start-tow 5",
                                "--start-week 2000 --start-tow 5 --shift-days 1", "--repeat 0", "--sender 70000",
                                "--start-tow 604800 --start-week 1", "--frobnicate"}) {
        const RunResult r = nmea2qbp(dir, input, "x.qbp", options);
        // Refused options exit 2 with the usage text, unlike a missing input file, which exits 1.
        EXPECT_EQ(r.status, 2) << options;
        EXPECT_NE(r.output.find("Usage: nmea2qbp"), std::string::npos) << options;
    }
    EXPECT_EQ(nmea2qbp(dir, dir.file("missing.nmea"), "x.qbp").status, 1);
}

TEST(Nmea2qbp, ExampleLogsAreWhatTheirCommandsMake)
{
    // The commands of examples/README.md, from the source tree.
    const struct {
        const char* example;
        const char* recording;
    } examples[] = {{"rtk-10hz.qbp", "nmea-rtk.nmea"},
                    {"moving-1hz.qbp", "haicom-305N.nmea"},
                    {"multi-gnss-1hz.qbp", "ublox-neo-m9n-nmea.nmea"}};
    TempDir dir;
    for (const auto& e : examples) {
        // Default options, so the checked-in example files must match the tool's output byte for
        // byte.
        ASSERT_EQ(nmea2qbp(dir, real_log(e.recording), e.example).status, 0);
        EXPECT_EQ(read_bytes(dir.file(e.example)), read_bytes(source_dir() + "/examples/real/" + e.example))
            << e.example;
    }
}

}  // namespace
