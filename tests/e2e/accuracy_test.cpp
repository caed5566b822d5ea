// Accuracy against a reference, through the program: synthesised drives whose
// errors are known exactly (the log moved from the truth by a fixed amount
// and by a ramp in the local frame) against the truth in every form a
// reference takes (a QBP log, NMEA, GPX, CSV with GPS or UTC time, the
// navigation CSV); a static log against a surveyed point; a 1 Hz truth
// against a 10 Hz log on a line and on a circle; a gap in the reference; UTC
// against GPS time across a leap second and a week rollover; real receivers'
// recordings against their own NMEA; a log beside the reference; references
// that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/support.h"
#include "util/gnss_time.h"
#include "util/percentile_histogram.h"

namespace {

using namespace testsupport;

// Print precision of the figures' inputs: the truth written with 12
// decimals of a degree, NMEA with 9 of a minute, heights to the micrometre.
constexpr double TOL = 1e-4;

RunResult Must(const std::string& command, const std::string& cwd)
{
    RunResult r = run_command(command, cwd);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
    return r;
}

void Synth(const std::string& args, const std::string& cwd)
{
    Must(tool_path("qbpsynth") + " " + args, cwd);
}

// The number at the end of a path of keys, each found after the one before;
// NaN for null.
double Figure(const std::string& json, std::initializer_list<const char*> keys)
{
    size_t at = 0;
    for (const char* key : keys) {
        at = json.find(std::string("\"") + key + "\":", at);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << key << " in\n" << json;
            return NAN;
        }
        at += std::string(key).size() + 3;
    }
    while (json[at] == ' ') ++at;
    if (json.compare(at, 4, "null") == 0) return NAN;
    return std::strtod(json.c_str() + at, nullptr);
}

// One row of the truth CSV that qbpsynth writes.
struct Truth {
    uint32_t week;
    uint32_t tow_ms;
    std::string lat, lon;  // as written
    double height;
};

std::vector<Truth> ReadTruth(const std::string& path)
{
    std::vector<Truth> rows;
    const std::vector<std::string> lines = split_lines(read_file(path), "\n");
    for (size_t i = 1; i < lines.size(); ++i) {
        Truth t{};
        char lat[40], lon[40];
        unsigned s = 0, ms = 0;
        if (std::sscanf(lines[i].c_str(), "%u,%u.%u,%39[^,],%39[^,],%lf", &t.week, &s, &ms, lat, lon, &t.height) != 6)
            continue;
        t.tow_ms = s * 1000 + ms;
        t.lat = lat;
        t.lon = lon;
        rows.push_back(t);
    }
    return rows;
}

// UTC of a GPS time, worked out here for the years the tests use: GPS - UTC
// 17 until the leap second inserted as 2016-12-31 23:59:60, 18 after it.
struct Utc {
    int32_t y;
    uint32_t mo, d, h, mi, s, ms;
};
Utc UtcOf(uint32_t week, uint32_t tow_ms)
{
    const int64_t gps_ms = navdigest::gps_millis(week, tow_ms);
    const int64_t leap = navdigest::gps_millis(1930, 17000);
    const bool in_leap = gps_ms >= leap && gps_ms < leap + 1000;
    const int64_t offset_ms = gps_ms < leap + 1000 ? 17000 : 18000;
    const int64_t unix_ms = gps_ms + navdigest::GPS_EPOCH_UNIX_MS - offset_ms - (in_leap ? 1000 : 0);
    const navdigest::UtcDateTime u = navdigest::unix_ms_to_utc(unix_ms);
    return {u.year, u.month, u.day, u.hour, u.minute, in_leap ? 60 : u.second, u.millisecond};
}

std::string Iso(const Utc& u)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u.%03uZ", u.y, u.mo, u.d, u.h, u.mi, u.s, u.ms);
    return text;
}

std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

std::string NmeaAngle(double deg, int degree_digits, char positive, char negative)
{
    const double a = std::fabs(deg);
    const double whole = std::floor(a);
    char text[48];
    std::snprintf(text, sizeof text, "%0*d%012.9f,%c", degree_digits, static_cast<int>(whole), (a - whole) * 60.0,
                  deg < 0 ? negative : positive);
    return text;
}

constexpr double GEOID_SEPARATION_M = 47.25;

// The truth as the other forms: NMEA (GGA before RMC, so that the first
// position waits for its date; one sentence with a wrong checksum), GPX and
// CSV in UTC, and CSV in GPS time as qbpsynth wrote it.
void WriteForms(const std::string& dir, const std::string& name)
{
    const std::vector<Truth> truth = ReadTruth(dir + "/" + name + "-gps.csv");
    ASSERT_FALSE(truth.empty());
    std::string nmea, gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n", csv = "utc,lat_deg,lon_deg,height_m\n";
    for (const Truth& t : truth) {
        const Utc u = UtcOf(t.week, t.tow_ms);
        char hms[16], date[8], alt[32], line[256];
        std::snprintf(hms, sizeof hms, "%02u%02u%02u.%03u", u.h, u.mi, u.s, u.ms);
        std::snprintf(date, sizeof date, "%02u%02u%02d", u.d, u.mo, u.y % 100);
        std::snprintf(alt, sizeof alt, "%.6f", t.height - GEOID_SEPARATION_M);
        const double lat = std::strtod(t.lat.c_str(), nullptr), lon = std::strtod(t.lon.c_str(), nullptr);
        const std::string position = NmeaAngle(lat, 2, 'N', 'S') + "," + NmeaAngle(lon, 3, 'E', 'W');
        nmea += Sentence("GPGGA," + std::string(hms) + "," + position + ",4,12,0.9," + alt + ",M,47.25,M,1.0,0001");
        nmea += Sentence("GPRMC," + std::string(hms) + ",A," + position + ",0.0,0.0," + date + ",,,R");
        if (&t == &truth[5]) nmea += "$GPGGA,000000.00,4807.038,N,01131.000,E,4,12,0.9,545.4,M,47.0,M,,*00\r\n";
        std::snprintf(line, sizeof line, "<trkpt lat=\"%s\" lon=\"%s\"><ele>%.6f</ele><time>%s</time></trkpt>\n",
                      t.lat.c_str(), t.lon.c_str(), t.height, Iso(u).c_str());
        gpx += line;
        csv += Iso(u) + "," + t.lat + "," + t.lon + "," + std::to_string(t.height) + "\n";
    }
    gpx += "</trkseg></trk></gpx>\n";
    write_file(dir + "/" + name + ".nmea", nmea);
    write_file(dir + "/" + name + ".gpx", gpx);
    write_file(dir + "/" + name + "-utc.csv", csv);
}

// Runs navdigest with the reference on the log; the accuracy JSON.
std::string Accuracy(const std::string& dir, const std::string& reference, const std::string& log,
                     const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {"--reference", reference};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(log);
    const RunResult r = run_navdigest(args, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string base = log.substr(0, log.find('.'));
    return read_file(dir + "/" + base + "-accuracy.json");
}

// The histogram's promise: half a millimetre, or 0.05 %.
double Bound(double exact)
{
    return std::max(0.0005, exact * (std::sqrt(navdigest::PercentileHistogram::LOG_RATIO) - 1.0)) + TOL;
}

class Drive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const std::string d = dir_->path();
        // 60 s at 10 Hz: SPS, SBAS, DGNSS, RTK float and fixed, every epoch with a fix.
        Synth("--exact --seconds 60 -o truth.qbp --truth truth-gps.csv", d);
        Synth("--exact --seconds 60 --json -o truth.qbp.json", d);
        Synth("--exact --seconds 60 --offset 1.5,-2,0.8 -o offset.qbp", d);
        Synth("--exact --seconds 60 --ramp 0.03,0.04,-0.02 -o ramp.qbp", d);
        WriteForms(d, "truth");
        // The navigation CSV of the truth, in a folder of its own.
        Must("mkdir nav && cd nav && " + shell_quote(NAVDIGEST_BIN) + " ../truth.qbp", d);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string dir() { return dir_->path(); }

    static TempDir* dir_;
};

TempDir* Drive::dir_ = nullptr;

const char* const forms[] = {"truth.qbp", "truth.qbp.json", "truth.nmea", "truth.gpx", "truth-gps.csv", "truth-utc.csv",
                             "nav/truth.csv"};

TEST_F(Drive, AFixedOffsetInEveryFormOfTheTruth)
{
    const double h = 2.5, v = 0.8, d3 = std::sqrt(2.5 * 2.5 + 0.8 * 0.8);
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        const std::string j = Accuracy(dir(), form, "offset.qbp");
        EXPECT_EQ(Figure(j, {"epochs", "with_fix"}), 600);
        EXPECT_EQ(Figure(j, {"epochs", "matched"}), 600);
        for (const char* stat : {"mean", "rms", "p50", "p68", "p95", "p99", "max"}) {
            EXPECT_NEAR(Figure(j, {"all", "horizontal_m", stat}), h, TOL) << stat;
            EXPECT_NEAR(Figure(j, {"all", "vertical_m", stat}), v, TOL) << stat;
            EXPECT_NEAR(Figure(j, {"all", "three_d_m", stat}), d3, TOL) << stat;
            EXPECT_NEAR(Figure(j, {"by_mode", "rtk_float", "horizontal_m", stat}), h, TOL) << stat;
        }
        EXPECT_NEAR(Figure(j, {"all", "east_m", "mean"}), 1.5, TOL);
        EXPECT_NEAR(Figure(j, {"all", "east_m", "rms"}), 1.5, TOL);
        EXPECT_NEAR(Figure(j, {"all", "north_m", "mean"}), -2.0, TOL);
        EXPECT_NEAR(Figure(j, {"all", "up_m", "mean"}), 0.8, TOL);
        EXPECT_NEAR(Figure(j, {"all", "twice_drms_m"}), 5.0, TOL);
        // Along and cross split the horizontal error wherever the truth moves.
        const double along = Figure(j, {"all", "along_m", "rms"}), cross = Figure(j, {"all", "cross_m", "rms"});
        EXPECT_NEAR(along * along + cross * cross, h * h, 4 * TOL);
        EXPECT_EQ(Figure(j, {"all", "beyond_ehpe_share"}), 1.0);  // the synthesised EHPE stays below 1.6 m
        double by_mode = 0;
        for (const char* mode : {"sps", "sbas", "dgps", "rtk_float", "rtk_fixed"})
            by_mode += Figure(j, {"by_mode", mode, "horizontal_m", "count"});
        EXPECT_EQ(by_mode, 600);
        EXPECT_EQ(j.find("\"dead_reckoning\""), std::string::npos);
    }
}

TEST_F(Drive, ARampGivesTheFiguresOfAnArithmeticSeries)
{
    // The error at epoch k (0.1 s apart) is k/10 s times the ramp.
    const double rate_h = 0.05, rate_v = 0.02;
    const int n = 600;
    double sum = 0, sum_sq = 0;
    for (int k = 0; k < n; ++k) {
        sum += k / 10.0;
        sum_sq += (k / 10.0) * (k / 10.0);
    }
    const double mean_t = sum / n, rms_t = std::sqrt(sum_sq / n);
    // Percentile p: the value of rank ceil(p n).
    const auto nth = [&](double p) { return (std::ceil(p * n) - 1) / 10.0; };
    for (const char* form : {"truth.qbp", "truth.nmea", "truth-utc.csv"}) {
        SCOPED_TRACE(form);
        const std::string j = Accuracy(dir(), form, "ramp.qbp");
        EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "mean"}), rate_h * mean_t, TOL);
        EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "rms"}), rate_h * rms_t, TOL);
        EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "max"}), rate_h * (n - 1) / 10.0, TOL);
        EXPECT_NEAR(Figure(j, {"all", "vertical_m", "mean"}), rate_v * mean_t, TOL);
        EXPECT_NEAR(Figure(j, {"all", "up_m", "mean"}), -rate_v * mean_t, TOL);
        EXPECT_NEAR(Figure(j, {"all", "east_m", "rms"}), 0.03 * rms_t, TOL);
        EXPECT_NEAR(Figure(j, {"all", "twice_drms_m"}), 2 * rate_h * rms_t, TOL);
        const std::pair<const char*, double> percentiles[] = {{"p50", 0.5}, {"p68", 0.68}, {"p95", 0.95}, {"p99", 0.99}};
        for (const auto& [key, p] : percentiles) {
            EXPECT_NEAR(Figure(j, {"all", "horizontal_m", key}), rate_h * nth(p), Bound(rate_h * nth(p))) << key;
            EXPECT_NEAR(Figure(j, {"all", "vertical_m", key}), rate_v * nth(p), Bound(rate_v * nth(p))) << key;
        }
    }
}

TEST_F(Drive, TheCsvHasARowPerMatchedEpoch)
{
    Accuracy(dir(), "truth.nmea", "offset.qbp");
    const std::vector<std::string> rows = split_lines(read_file(dir() + "/offset-accuracy.csv"));
    ASSERT_EQ(rows.size(), 601u);
    EXPECT_EQ(rows[1].substr(0, 62), "2345,302400.000,2024-12-18T11:59:42.000Z,sps,1.5000,-2.0000,0.");
    // The first epochs stand still: no along and cross track; every epoch lies on a sample.
    EXPECT_NE(rows[1].find(",2.5000,2.6249,,,"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[1].substr(rows[1].size() - 8), ",1,0.000");
    EXPECT_NE(rows[150].find(",sbas,1.5000,-2.0000,0.8000,2.5000,2.6249,"), std::string::npos) << rows[150];
    // The console names the skipped sentence.
    const RunResult r = run_navdigest({"--reference", "truth.nmea", "offset.qbp"}, dir());
    EXPECT_NE(r.output.find("Reference truth.nmea: 600 positions from 2024-12-18T11:59:42.000Z to "
                            "2024-12-18T12:00:41.900Z, interpolated across gaps up to 0.200 s; skipped: 1 with a "
                            "wrong checksum (first at line 13)\n"),
              std::string::npos)
        << r.output;
}

TEST_F(Drive, AGapInTheReference)
{
    // The truth without 20.1 s to 24.9 s: 49 epochs fall in the gap.
    const std::vector<std::string> lines = split_lines(read_file(dir() + "/truth-gps.csv"), "\n");
    std::string gapped;
    for (size_t i = 0; i < lines.size(); ++i)
        if (i == 0 || i <= 201 || i >= 251) gapped += lines[i] + "\n";
    write_file(dir() + "/gapped.csv", gapped);
    std::string j = Accuracy(dir(), "gapped.csv", "offset.qbp");
    EXPECT_EQ(Figure(j, {"epochs", "matched"}), 551);
    EXPECT_EQ(Figure(j, {"unmatched", "reference_gap"}), 49);
    EXPECT_EQ(Figure(j, {"unmatched", "before_reference"}), 0);
    // Bridged when the largest gap allows it: the truth is interpolated across 5 s.
    j = Accuracy(dir(), "gapped.csv", "offset.qbp", {"--reference-max-gap", "5"});
    EXPECT_EQ(Figure(j, {"epochs", "matched"}), 600);
    EXPECT_GT(Figure(j, {"all", "horizontal_m", "max"}), 2.5 + 0.01);
}

TEST_F(Drive, ALogBesideTheReferenceIsConvertedAndSaysSo)
{
    Synth("--exact --seconds 10 --start-tow 303000 -o later.qbp", dir());
    const RunResult r = run_navdigest({"--reference", "truth.qbp", "later.qbp"}, dir());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("\nNo epoch matched the reference: 100 with a fix, 0 before it, 100 after it, 0 in its gaps.\n"),
              std::string::npos)
        << r.output;
    const std::string j = read_file(dir() + "/later-accuracy.json");
    EXPECT_EQ(Figure(j, {"epochs", "matched"}), 0);
    EXPECT_EQ(Figure(j, {"unmatched", "after_reference"}), 100);
    EXPECT_TRUE(std::isnan(Figure(j, {"all", "horizontal_m", "p95"})));
    EXPECT_NE(j.find("\"by_mode\": {}"), std::string::npos);
    EXPECT_EQ(split_lines(read_file(dir() + "/later-accuracy.csv")).size(), 1u);
    EXPECT_TRUE(file_exists(dir() + "/later.csv"));
}

TEST_F(Drive, SeveralLogsAtOnceShareTheReference)
{
    TempDir one, two;
    for (const TempDir* d : {&one, &two}) {
        for (const char* f : {"offset.qbp", "ramp.qbp", "truth.gpx"}) write_file(d->file(f), read_file(dir() + "/" + f));
    }
    EXPECT_EQ(run_navdigest({"--reference", "truth.gpx", "offset.qbp", "ramp.qbp"}, one.path()).status, 0);
    EXPECT_EQ(run_navdigest({"-j", "2", "--reference", "truth.gpx", "offset.qbp", "ramp.qbp"}, two.path()).status, 0);
    for (const char* f : {"offset-accuracy.json", "offset-accuracy.csv", "ramp-accuracy.json", "ramp-accuracy.csv"})
        EXPECT_EQ(read_file(one.file(f)), read_file(two.file(f))) << f;
}

TEST_F(Drive, TheSummaryGainsTheAccuracyColumns)
{
    const RunResult r =
        run_navdigest({"--reference", "truth.qbp", "--summary", "campaign.csv", "offset.qbp", "ramp.qbp"}, dir());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = split_lines(read_file(dir() + "/campaign.csv"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(",corrections_age_max_s,horizontal_p50_m,horizontal_p95_m,vertical_p95_m,matched_percent,status"),
              std::string::npos)
        << lines[0];
    // The last five fields: three percentiles, the matched share, the status.
    const auto tail = [](const std::string& line) {
        std::vector<std::string> f;
        size_t end = line.size();
        for (int k = 0; k < 5; ++k) {
            const size_t comma = line.rfind(',', end - 1);
            f.insert(f.begin(), line.substr(comma + 1, end - comma - 1));
            end = comma;
        }
        return f;
    };
    const std::vector<std::string> offset = tail(lines[1]), ramp = tail(lines[2]);
    EXPECT_EQ(offset, (std::vector<std::string>{"2.5000", "2.5000", "0.8000", "100.00", "done"}));
    // The ramp: 0.05 m/s for 29.9 s and 56.9 s; 0.02 m/s for 56.9 s.
    EXPECT_NEAR(std::stod(ramp[0]), 1.495, Bound(1.495));
    EXPECT_NEAR(std::stod(ramp[1]), 2.845, Bound(2.845));
    EXPECT_NEAR(std::stod(ramp[2]), 1.138, Bound(1.138));
    EXPECT_EQ(ramp[3], "100.00");
    // Without a reference the summary is as it always was.
    ASSERT_EQ(run_navdigest({"--summary", "plain.csv", "offset.qbp"}, dir()).status, 0);
    EXPECT_EQ(read_file(dir() + "/plain.csv").find("horizontal_p50_m"), std::string::npos);
}

TEST(Accuracy, AStandingLogAgainstASurveyedPoint)
{
    TempDir dir;
    Synth("--exact --steady 0,0 --seconds 20 --offset -0.3,0.4,-1.2 -o static.qbp --truth static-truth.csv", dir.path());
    const std::vector<Truth> truth = ReadTruth(dir.file("static-truth.csv"));
    ASSERT_FALSE(truth.empty());
    const std::string point = truth[0].lat + "," + truth[0].lon + "," + std::to_string(truth[0].height);
    const RunResult r = run_navdigest({"--reference-point", point, "static.qbp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string j = read_file(dir.file("static-accuracy.json"));
    EXPECT_NE(j.find("\"path\": null,\n    \"kind\": \"point\""), std::string::npos) << j;
    EXPECT_EQ(Figure(j, {"epochs", "matched"}), 200);
    EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "p95"}), 0.5, TOL);
    EXPECT_NEAR(Figure(j, {"all", "up_m", "mean"}), -1.2, TOL);
    EXPECT_TRUE(std::isnan(Figure(j, {"all", "along_m", "mean"})));
    const std::vector<std::string> rows = split_lines(read_file(dir.file("static-accuracy.csv")));
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_NE(rows[1].find(",sps,-0.3000,0.4000,-1.2000,0.5000,1.3000,,,"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[1].back(), ',');  // no span: nothing interpolated
    // A southern point is the option's value, whatever its sign.
    EXPECT_EQ(run_navdigest({"--reference-point", "-33.8568,151.2153,45.2", "static.qbp"}, dir.path()).status, 0);
    EXPECT_GT(Figure(read_file(dir.file("static-accuracy.json")), {"all", "horizontal_m", "p50"}), 1e6);
}

// A 1 Hz truth (every tenth position of a 10 Hz one) against a 10 Hz log
// that lies on the truth: on a straight line at constant speed nothing is
// lost; on a circle the interpolation cuts the arc by at most the sagitta of
// a one-second chord.
TEST(Accuracy, OneHertzTruthAgainstTenHertzOnALineAndOnACircle)
{
    struct Case {
        const char* name;
        double speed_mps, turn_dps;
        double bound_m;
    };
    const double pi = 3.141592653589793;
    const double radius = 15.0 / (20.0 * pi / 180.0);
    const Case cases[] = {{"line", 15.0, 0.0, TOL}, {"circle", 15.0, 20.0, radius * (1 - std::cos(10.0 * pi / 180.0))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        char steady[64];
        std::snprintf(steady, sizeof steady, "%.1f,%.1f", c.speed_mps, c.turn_dps);
        Synth(std::string("--exact --steady ") + steady + " --seconds 30 -o log.qbp --truth truth.csv", dir.path());
        const std::vector<std::string> lines = split_lines(read_file(dir.file("truth.csv")), "\n");
        std::string one_hz = lines[0] + "\n";
        for (size_t i = 1; i < lines.size(); i += 10) one_hz += lines[i] + "\n";
        write_file(dir.file("one-hz.csv"), one_hz);
        const std::string j = Accuracy(dir.path(), "one-hz.csv", "log.qbp");
        EXPECT_EQ(Figure(j, {"epochs", "matched"}), 291);  // after the last sample (29.0 s) nine are not
        EXPECT_EQ(Figure(j, {"unmatched", "after_reference"}), 9);
        const double largest = Figure(j, {"all", "horizontal_m", "max"});
        EXPECT_LE(largest, c.bound_m * 1.01 + TOL);
        if (c.turn_dps != 0) {
            EXPECT_GT(largest, c.bound_m * 0.9);
        }
        // The cut lies across the travel, towards the centre of the turn.
        EXPECT_LE(std::fabs(Figure(j, {"all", "along_m", "mean"})), c.bound_m * 0.05 + TOL);
    }
}

// A drive over the end of GPS week 1929, which is also where UTC inserted the
// leap second 2016-12-31 23:59:60: the truth in UTC (CSV, NMEA, GPX) and in
// GPS time (CSV) matches the log's GPS time everywhere.
TEST(Accuracy, UtcAgainstGpsTimeAcrossALeapSecondAndAWeekRollover)
{
    TempDir dir;
    Synth("--exact --seconds 40 --start-week 1929 --start-tow 604790 -o truth.qbp --truth truth-gps.csv", dir.path());
    Synth("--exact --seconds 40 --start-week 1929 --start-tow 604790 --offset 1.5,-2,0.8 -o offset.qbp", dir.path());
    WriteForms(dir.path(), "truth");
    const std::string utc = read_file(dir.file("truth-utc.csv"));
    ASSERT_NE(utc.find("2016-12-31T23:59:60.500Z"), std::string::npos);
    for (const char* form : {"truth-gps.csv", "truth-utc.csv", "truth.nmea", "truth.gpx", "truth.qbp"}) {
        SCOPED_TRACE(form);
        const std::string j = Accuracy(dir.path(), form, "offset.qbp");
        EXPECT_EQ(Figure(j, {"epochs", "matched"}), 400);
        EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "max"}), 2.5, TOL);
        EXPECT_NEAR(Figure(j, {"all", "horizontal_m", "mean"}), 2.5, TOL);
        EXPECT_NEAR(Figure(j, {"all", "vertical_m", "max"}), 0.8, TOL);
    }
}

// Real receivers' recordings turned into logs by nmea2qbp, each against its
// own NMEA: no error at the precision the CSV prints.
TEST(Accuracy, RealRecordingsAgainstTheirOwnNmea)
{
    const char* const recordings[] = {"garmin-10x", "haicom-305N", "nmea-rtk", "skytraq-PX1172RH_DS",
                                      "ublox-neo-m9n-nmea", "ublox-zed-f9r"};
    for (const char* name : recordings) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string nmea = source_dir() + "/tests/data/real-nmea/" + name + ".nmea";
        Must(tool_path("nmea2qbp") + " " + shell_quote(nmea) + " -o log.qbp", dir.path());
        const std::string j = Accuracy(dir.path(), nmea, "log.qbp");
        const double matched = Figure(j, {"epochs", "matched"});
        EXPECT_GT(matched, 0);
        EXPECT_EQ(matched, Figure(j, {"epochs", "with_fix"}));
        EXPECT_LT(Figure(j, {"all", "three_d_m", "max"}), 0.00005);
        for (const std::string& row : split_lines(read_file(dir.file("log-accuracy.csv")))) {
            if (row.rfind("GPS Week", 0) == 0) continue;
            EXPECT_NE(row.find(",0.0000,0.0000,0.0000,0.0000,0.0000,"), std::string::npos) << row;
        }
    }
}

TEST(Accuracy, AReferenceThatCannotBeUsedStopsTheBatchFirst)
{
    TempDir dir;
    Synth("--seconds 5 -o log.qbp", dir.path());
    write_file(dir.file("no-columns.csv"), "time,lat,lon\n1,2,3\n");
    write_file(dir.file("backwards.csv"), "gps_week,tow_s,lat_deg,lon_deg,height_m\n2345,10,48,11,500\n2345,9,48,11,500\n");
    write_file(dir.file("empty.gpx"), "");
    write_file(dir.file("ref.txt"), "x");
    const std::pair<const char*, const char*> cases[] = {
        {"no-columns.csv", "no-columns.csv:1: the header lacks the column(s) utc (or gps_week and tow_s), lat_deg, lon_deg, height_m"},
        {"backwards.csv", "backwards.csv:3: the time goes backwards"},
        {"empty.gpx", "empty.gpx: no usable position in it"},
        {"ref.txt", "ref.txt: unknown kind of reference: the name ends in none of .qbp, .qbp.json, .nmea, .gpx, .csv"},
        {"missing.nmea", "missing.nmea: cannot open: No such file or directory"},
    };
    for (const auto& [reference, message] : cases) {
        SCOPED_TRACE(reference);
        const RunResult r = run_navdigest({"--reference", reference, "log.qbp"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, std::string("navdigest v2.3.6.\nERROR: ") + message + "\n");
        EXPECT_FALSE(file_exists(dir.file("log.csv")));
    }
}

}  // namespace
