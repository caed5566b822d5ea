// The track outputs (--gpx, --geojson, --kmz) read by the programs people
// open them with: GDAL's ogrinfo (the GPX and GeoJSON drivers, the KML driver
// through /vsizip/), xmllint against the GPX 1.1 and OGC KML 2.2 schemas,
// GPSBabel, and Python's zipfile module. The logs: a synthesised drive with a
// no-fix stretch and a GPS week rollover, and real recordings turned into QBP
// (a 630 s gap with a change from DGNSS to RTK fixed; a walk played twice over
// a week rollover with a stretch left out).
//
// What each output must hold is taken from the default reports of the same
// run: the KML placemarks are the track's points, and the navigation CSV
// gives their modes, times and extent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/matrix_support.h"
#include "support/support.h"

#ifndef NAVDIGEST_SCHEMA_DIR
#error "NAVDIGEST_SCHEMA_DIR must name the folder that tools/fetch-schemas.sh fills"
#endif

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::run_command;
using testsupport::run_navdigest;
using testsupport::RunResult;
using testsupport::shell_quote;
using testsupport::split_lines;
using testsupport::TempDir;

const std::string schema_dir = NAVDIGEST_SCHEMA_DIR;

// Fails (never skips) when a reader is missing, so that an incomplete
// machine cannot pass.
void RequireTools()
{
    for (const char* tool : {"ogrinfo", "xmllint", "gpsbabel", "python3"}) {
        ASSERT_EQ(run_command(std::string("command -v ") + tool, "/").status, 0)
            << tool << " is missing: run `bash tools/install-deps.sh --tests`";
    }
    for (const char* xsd : {"/gpx/gpx11.xsd", "/kml/ogckml22.xsd"}) {
        ASSERT_TRUE(file_exists(schema_dir + xsd))
            << schema_dir + xsd << " is missing: run `bash tools/fetch-schemas.sh " << schema_dir << "`";
    }
}

RunResult Shell(const std::string& command, const std::string& cwd)
{
    RunResult r = run_command(command, cwd);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
    return r;
}

size_t Count(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

struct Extent {
    double min_lon = 1e9, min_lat = 1e9, max_lon = -1e9, max_lat = -1e9;
    void add(double lon, double lat)
    {
        min_lon = std::min(min_lon, lon);
        max_lon = std::max(max_lon, lon);
        min_lat = std::min(min_lat, lat);
        max_lat = std::max(max_lat, lat);
    }
};

// ogrinfo prints extents with six decimals.
void ExpectExtent(const Extent& got, const Extent& want, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.min_lon, want.min_lon, 1e-6);
    EXPECT_NEAR(got.min_lat, want.min_lat, 1e-6);
    EXPECT_NEAR(got.max_lon, want.max_lon, 1e-6);
    EXPECT_NEAR(got.max_lat, want.max_lat, 1e-6);
}

struct Layer {
    size_t features = 0;
    Extent extent;
};

// Layer name -> feature count and extent, as `ogrinfo -so` reports them.
std::map<std::string, Layer> OgrLayers(const std::string& source, const std::string& cwd)
{
    std::map<std::string, Layer> layers;
    const RunResult r = Shell("ogrinfo -ro -so -al " + shell_quote(source), cwd);
    std::string name;
    for (const std::string& line : split_lines(r.output, "\n")) {
        if (line.rfind("Layer name: ", 0) == 0) name = line.substr(12);
        if (line.rfind("Feature Count: ", 0) == 0) layers[name].features = std::stoul(line.substr(15));
        Extent e;
        if (std::sscanf(line.c_str(), "Extent: (%lf, %lf) - (%lf, %lf)", &e.min_lon, &e.min_lat, &e.max_lon,
                        &e.max_lat) == 4) {
            layers[name].extent = e;
        }
    }
    return layers;
}

// One epoch of the navigation CSV.
struct NavRow {
    uint32_t week;
    double tow_s;
    int mode;  // -1 when empty
    bool has_position;
    double lat, lon;
};

std::vector<NavRow> ReadNav(const std::string& path)
{
    std::vector<NavRow> rows;
    const std::vector<std::string> lines = split_lines(read_file(path));
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::vector<std::string> f;
        std::stringstream ss(lines[i]);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        f.resize(12);
        NavRow r{};
        r.week = f[0].empty() ? 0 : static_cast<uint32_t>(std::stoul(f[0]));
        r.tow_s = f[1].empty() ? -1 : std::stod(f[1]);
        r.mode = f[2].empty() ? -1 : std::stoi(f[2]);
        r.has_position = !f[9].empty() && !f[10].empty();
        if (r.has_position) {
            r.lat = std::stod(f[9]);
            r.lon = std::stod(f[10]);
        }
        rows.push_back(r);
    }
    return rows;
}

// What the tracks must hold, worked out from the navigation CSV with the
// track's rule: a fix is a point unless the placemark rate drops it (kept:
// within 5 ms of a multiple of its period); the track breaks at an epoch
// without a fix and at a step longer than the log's gap; a new line starts
// at every break and every change of mode.
struct Expected {
    size_t points = 0;
    size_t segments = 0;
    size_t lines = 0;  // GeoJSON features
    Extent extent;
};

Expected FromNav(const std::vector<NavRow>& rows, double gap_s, int rate_hz)
{
    Expected x;
    bool no_fix = false;
    const NavRow* last = nullptr;
    for (const NavRow& r : rows) {
        if (r.mode == 0) no_fix = true;
        if (r.mode < 1 || !r.has_position) continue;
        const long ms = std::lround(r.tow_s * 1000.0);
        if (rate_hz != 0 && (ms + 5) % 1000 / 10 % (100 / rate_hz) != 0) continue;
        const double step = last == nullptr ? 0.0 : (r.week - last->week) * 604800.0 + r.tow_s - last->tow_s;
        const bool breaks = last == nullptr || no_fix || step > gap_s;
        if (breaks) ++x.segments;
        if (breaks || r.mode != last->mode) ++x.lines;
        ++x.points;
        x.extent.add(r.lon, r.lat);
        last = &r;
        no_fix = false;
    }
    return x;
}

struct Scenario {
    const char* name;   // of the log, without .qbp
    const char* make;   // shell command that writes it, with @TOOLS@ for the tools' folder
    std::vector<std::string> options;
    double gap_s;       // the track's gap for this log's rate
    // What the log was made to show.
    size_t segments;  // 0: as the navigation CSV gives them
    size_t lines;
    bool base;          // a base-station placemark with -b
};

const char* const walk_log =
    "@TOOLS@/nmea2qbp --repeat 2 --start-week 2000 --start-tow 604770 --gap 40:15 -o walk.qbp "
    "@SOURCE@/tests/data/real-nmea/haicom-305N.nmea";

const Scenario scenarios[] = {
    // 1 Hz, 400 s: every fix mode, a no-fix stretch 150 s in (--faults gap),
    // the week ending 200 s in, junk bytes and bad CRCs.
    {"synth", "@TOOLS@/qbpsynth -o synth.qbp --rate 1 --seconds 400 --seed 11 --faults rollover,gap,junk,crc",
     {"-b"}, 5.0, 2, 0, true},
    // The same without the inertially aided positions (-ii).
    {"synth", "@TOOLS@/qbpsynth -o synth.qbp --rate 1 --seconds 400 --seed 11 --faults rollover,gap,junk,crc",
     {"-b", "-ii"}, 5.0, 0, 0, true},
    // Trimble at 10 Hz: DGNSS, 630 s without any epoch, then RTK fixed.
    {"rtk", "cp @SOURCE@/examples/real/rtk-10hz.qbp rtk.qbp", {}, 1.1, 2, 2, false},
    // The same at a 2 Hz placemark rate in a TOW range, with a title.
    {"rtk", "cp @SOURCE@/examples/real/rtk-10hz.qbp rtk.qbp",
     {"-kr", "2", "-tow", "307720", "308359", "-t", "Site & <A>"}, 1.1, 2, 2, false},
    // A walk at 1 Hz played twice: the week ends 30 s in, 15 s are left out
    // at 40 s, and the second play starts without a fix.
    {"walk", walk_log, {}, 5.0, 3, 3, false},
    // Its TOW range across the week's end: the range ends with a single
    // fix after the second play's no-fix stretch, a Point in the GeoJSON.
    {"walk", walk_log, {"-tow", "604790", "60"}, 5.0, 3, 3, false},
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
    for (const std::string& o : s.options) *os << ' ' << o;
}

std::string Expand(std::string command)
{
    for (auto [mark, value] : {std::pair<std::string, std::string>{"@TOOLS@", NAVDIGEST_TOOLS_DIR},
                               {"@SOURCE@", testsupport::source_dir()}}) {
        for (size_t at; (at = command.find(mark)) != std::string::npos;) command.replace(at, mark.size(), value);
    }
    return command;
}

class GisOutputs : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override
    {
        RequireTools();
        if (HasFatalFailure()) return;
        const Scenario& s = GetParam();
        Shell(Expand(s.make), dir.path());
        std::vector<std::string> args = s.options;
        args.push_back("--all-formats");
        args.push_back(std::string(s.name) + ".qbp");
        const RunResult r = run_navdigest(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.output;
        // The names: D B T [R] as the KML has them.
        out = dir.path() + "/";
        const auto tow = std::find(s.options.begin(), s.options.end(), "-tow");
        std::string stem = s.name;
        if (tow != s.options.end()) {
            char t[64];
            std::snprintf(t, sizeof t, "-[%06d-%06d]", std::atoi(tow[1].c_str()), std::atoi(tow[2].c_str()));
            stem += t;
            out += stem + "/";
        }
        const auto rate = std::find(s.options.begin(), s.options.end(), "-kr");
        const std::string track_stem = stem + (rate != s.options.end() ? "-r" + rate[1] : "");
        nav = out + stem + ".csv";
        kml = out + track_stem + ".kml";
        gpx = out + track_stem + ".gpx";
        geojson = out + track_stem + ".geojson";
        kmz = out + track_stem + ".kmz";
        for (const std::string& p : {nav, kml, gpx, geojson, kmz}) ASSERT_TRUE(file_exists(p)) << p;

        // The KML placemarks are the points: same filter, same rate.
        const std::string kml_text = read_file(kml);
        const size_t tracks_at = kml_text.find("<Folder><name>GNSS Track</name>");
        ASSERT_NE(tracks_at, std::string::npos);
        kml_points = Count(kml_text.substr(0, tracks_at), "<Placemark>");
        expected = FromNav(ReadNav(nav), s.gap_s, rate != s.options.end() ? std::atoi(rate[1].c_str()) : 0);
        ASSERT_EQ(expected.points, kml_points);
        ASSERT_GT(kml_points, 10u);
    }

    TempDir dir;
    std::string out, nav, kml, gpx, geojson, kmz;
    size_t kml_points = 0;
    Expected expected;
};

TEST_P(GisOutputs, GpxIsValidAndReadBack)
{
    if (HasFatalFailure()) return;
    const Scenario& s = GetParam();
    const RunResult valid = Shell("xmllint --noout --schema " + shell_quote(schema_dir + "/gpx/gpx11.xsd") + " " +
                                    shell_quote(gpx),
                                "/");
    EXPECT_NE(valid.output.find(" validates"), std::string::npos) << valid.output;

    std::map<std::string, Layer> layers = OgrLayers(gpx, "/");
    EXPECT_EQ(layers["track_points"].features, kml_points);
    EXPECT_EQ(layers["tracks"].features, 1u);
    ExpectExtent(layers["track_points"].extent, expected.extent, "GPX points");
    // The segments as GDAL numbers them.
    const RunResult seg = Shell("ogrinfo -ro -q -sql 'SELECT MAX(track_seg_id) AS m FROM track_points' " + shell_quote(gpx), "/");
    EXPECT_NE(seg.output.find("m (Integer) = " + std::to_string(expected.segments - 1)), std::string::npos)
        << seg.output;
    if (s.segments != 0) {
        EXPECT_EQ(expected.segments, s.segments);
    }

    // GPSBabel reads every point, each with its time; within a segment the
    // time only moves on, by at most the gap, over the week's end too.
    const RunResult babel = Shell("gpsbabel -t -i gpx -f " + shell_quote(gpx) + " -o unicsv -F -", "/");
    std::vector<std::string> lines = split_lines(babel.output, "\n");
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size() - 1, kml_points) << lines[0];
    EXPECT_NE(lines[0].find("Date,Time"), std::string::npos) << lines[0];

    // Every point has ele, time and fix; the name is the title or the log's.
    const std::string text = read_file(gpx);
    EXPECT_EQ(Count(text, "<time>"), kml_points);
    EXPECT_EQ(Count(text, "<ele>"), kml_points);
    EXPECT_EQ(Count(text, "<fix>"), kml_points);
    const bool titled = std::find(s.options.begin(), s.options.end(), "-t") != s.options.end();
    EXPECT_NE(text.find(titled ? "<name>Site &amp; &lt;A&gt;</name>" : "<name>" + std::string(s.name) + "</name>"),
              std::string::npos);
}

TEST_P(GisOutputs, GpxTimesRunOnAcrossTheWeekRollover)
{
    if (HasFatalFailure()) return;
    const Scenario& s = GetParam();
    const std::string text = read_file(gpx);
    const std::regex time_re("<time>(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})Z</time>");
    std::vector<double> seconds;
    size_t breaks_seen = 0;
    size_t pos = 0;
    for (;;) {
        const size_t seg = text.find("<trkseg>", pos);
        const size_t next_time = text.find("<time>", pos);
        if (next_time == std::string::npos) break;
        if (seg != std::string::npos && seg < next_time) {
            seconds.push_back(-1);  // a new segment
            ++breaks_seen;
        }
        std::smatch m;
        const std::string piece = text.substr(next_time, 40);
        ASSERT_TRUE(std::regex_search(piece, m, time_re)) << piece;
        // Seconds within a few days: enough to compare neighbours.
        const double t = std::stoi(m[3]) * 86400.0 + std::stoi(m[4]) * 3600.0 + std::stoi(m[5]) * 60.0 +
                         std::stoi(m[6]) + std::stoi(m[7]) / 1000.0;
        seconds.push_back(t);
        pos = next_time + 6;
    }
    EXPECT_EQ(breaks_seen, expected.segments);
    for (size_t i = 1; i < seconds.size(); ++i) {
        if (seconds[i - 1] < 0 || seconds[i] < 0) continue;
        const double step = seconds[i] - seconds[i - 1];
        // Across a month's end the day count restarts; none of these logs crosses one.
        EXPECT_GT(step, 0.0) << "point " << i;
        EXPECT_LE(step, s.gap_s) << "point " << i;
    }
}

TEST_P(GisOutputs, GeoJsonLinesPerModeAndGap)
{
    if (HasFatalFailure()) return;
    const Scenario& s = GetParam();
    std::map<std::string, Layer> layers = OgrLayers(geojson, "/");
    ASSERT_EQ(layers.size(), 1u);
    const bool titled = std::find(s.options.begin(), s.options.end(), "-t") != s.options.end();
    const std::string layer = titled ? "Site & <A>" : s.name;
    ASSERT_EQ(layers.count(layer), 1u) << layers.begin()->first;
    EXPECT_EQ(layers[layer].features, expected.lines);
    ExpectExtent(layers[layer].extent, expected.extent, "GeoJSON");
    if (s.lines != 0) {
        EXPECT_EQ(expected.lines, s.lines);
    }

    // Every feature's geometry as GDAL reads it: a line of its "points"
    // positions, each later line (after no break) beginning where the one
    // before ended.
    const RunResult all = Shell("ogrinfo -ro -al -geom=ISO_WKT " + shell_quote(geojson), "/");
    size_t positions = 0;
    size_t features = 0;
    long declared = -1;
    for (const std::string& line : split_lines(all.output, "\n")) {
        if (line.rfind("  points (Integer", 0) == 0) declared = std::stol(line.substr(line.find('=') + 2));
        const bool is_line = line.rfind("  LINESTRING Z (", 0) == 0;
        const bool is_point = line.rfind("  POINT Z (", 0) == 0;
        if (!is_line && !is_point) continue;
        const size_t n = is_point ? 1 : Count(line, ",") + 1;
        EXPECT_EQ(static_cast<long>(n), declared) << line.substr(0, 80);
        positions += n;
        ++features;
    }
    EXPECT_EQ(features, layers[layer].features);
    // Joins repeat a point: one for every line that did not start at a break.
    EXPECT_EQ(positions, kml_points + features - expected.segments);

    // RFC 7946: longitude first, eight decimals; UTC times.
    const std::string text = read_file(geojson);
    EXPECT_TRUE(std::regex_search(text, std::regex("\\n\\[-?\\d+\\.\\d{8},-?\\d+\\.\\d{8},-?\\d+\\.\\d{3}\\]")));
    EXPECT_EQ(Count(text, "\"start\":\"20"), features);
    EXPECT_EQ(Count(text, "\"end\":\"20"), features);
}

// The archive as Python's zipfile reads it: its CRCs, doc.kml first, every
// icon that doc.kml links to, byte for byte the project's icons/*.png.
const char* zip_check = R"(
import sys, zipfile, re, os
kmz, icons, out = sys.argv[1:4]
z = zipfile.ZipFile(kmz)
assert z.testzip() is None, 'bad CRC'
names = z.namelist()
assert names[0] == 'doc.kml', names[0]
doc = z.read('doc.kml')
open(out, 'wb').write(doc)
hrefs = set(re.findall(rb'<href>([^<]*)</href>', doc))
assert hrefs, 'no icon links'
for h in hrefs:
    h = h.decode()
    assert '://' not in h and not h.startswith('/'), h
    assert h in names, h
    assert z.read(h) == open(os.path.join(icons, os.path.basename(h)), 'rb').read(), h
    assert z.getinfo(h).compress_type == zipfile.ZIP_STORED, h
assert z.getinfo('doc.kml').compress_type == zipfile.ZIP_DEFLATED
print('entries', len(names), 'links', len(hrefs))
)";

TEST_P(GisOutputs, KmzIsValidKmlWithItsIcons)
{
    if (HasFatalFailure()) return;
    const Scenario& s = GetParam();
    testsupport::write_file(dir.file("zip_check.py"), zip_check);
    const RunResult zip = Shell("python3 zip_check.py " + shell_quote(kmz) + " " +
                                  shell_quote(testsupport::source_dir() + "/icons") + " doc.kml",
                              dir.path());
    EXPECT_NE(zip.output.find("entries 19 links 18"), std::string::npos) << zip.output;

    const RunResult valid = Shell("xmllint --noout --schema " + shell_quote(schema_dir + "/kml/ogckml22.xsd") + " doc.kml",
                                dir.path());
    EXPECT_NE(valid.output.find(" validates"), std::string::npos) << valid.output;

    // GDAL through /vsizip/ sees the folders of the KML track.
    std::map<std::string, Layer> layers = OgrLayers("/vsizip/" + kmz + "/doc.kml", "/");
    const std::map<std::string, Layer> kml_layers = OgrLayers(kml, "/");
    ASSERT_EQ(layers.size(), kml_layers.size());
    for (const auto& [name, layer] : kml_layers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(layers[name].features, layer.features);
        ExpectExtent(layers[name].extent, layer.extent, name);
    }
    EXPECT_EQ(layers["GNSS Position"].features, kml_points);
    EXPECT_EQ(layers.count("Base Station"), s.base ? 1u : 0u);

    // Every epoch placemark and segment has its time stamp; the balloons
    // are the KML's.
    const std::string doc = read_file(dir.file("doc.kml"));
    EXPECT_EQ(Count(doc, "<TimeStamp><when>"), 2 * kml_points - 1);
    const std::string kml_text = read_file(kml);
    EXPECT_EQ(Count(doc, "<description><![CDATA[<table"), Count(kml_text, "<description><![CDATA[<table"));
    const size_t first = kml_text.find("<description><![CDATA[<table");
    ASSERT_NE(first, std::string::npos);
    const std::string balloon = kml_text.substr(first, kml_text.find("\r\n", first) - first);
    EXPECT_NE(doc.find(balloon), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Logs, GisOutputs, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name) + (info.param.options.empty() ? "" : "_options") +
                                    std::to_string(info.index);
                         });

// Numbers no receiver sends: not-a-number and off-globe positions, a height
// of infinity or not a number, impossible UTC fields, the last millisecond of
// week 65535. The documents stay valid, and such a position is no point of
// the tracks (as it is no KML placemark); the edges of the globe are.
TEST(GisOutputsHostile, DocumentsStayValid)
{
    RequireTools();
    if (HasFatalFailure()) return;
    using testsupport::frame;
    using testsupport::Payload;
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Pos {
        uint32_t week, tow_ms;
        double lat, lon, h;
    };
    const Pos positions[] = {
        {2300, 1000, 47.0, 8.0, 400.0},    {2300, 2000, nan, 8.0, 400.0},    {2300, 3000, 47.0, nan, 400.0},
        {2300, 4000, 95.0, 8.0, 400.0},    {2300, 5000, 47.0, 181.0, 400.0}, {2300, 6000, 47.0, 180.0, nan},
        {2300, 7000, -90.0, -180.0, inf},  {2300, 8000, -90.0, -180.0, 0.0}, {2300, 9000, 47.0, 180.0, 400.0},
        {2300, 10000, 47.1, 8.1, -inf},    {65535, 604799999, 47.1, 8.1, 400.0},
    };
    std::vector<uint8_t> log;
    auto add = [&log](const std::vector<uint8_t>& f) { log.insert(log.end(), f.begin(), f.end()); };
    for (const Pos& p : positions) {
        add(frame(258, 1, Payload().u16(static_cast<uint16_t>(p.week)).u32(p.tow_ms).i32(0).u8(1)));
        // Month 13, day 0, hour 99: the UTC fields as bad bytes might give them.
        add(frame(259, 1, Payload().u8(1).u32(p.tow_ms).u16(2024).u8(13).u8(0).u8(99).u8(61).u8(60).u32(999999999)));
        add(frame(522, 1, Payload().u32(p.tow_ms).f64(p.lat).f64(p.lon).f64(p.h).u16(100).u16(100).u8(9).u8(4)));
    }
    TempDir dir;
    testsupport::write_bytes(dir.file("bad.qbp"), log);
    ASSERT_EQ(run_navdigest({"--all-formats", "bad.qbp"}, dir.path()).status, 0);
    for (const auto& [file, xsd] : {std::pair<std::string, std::string>{"bad.gpx", "/gpx/gpx11.xsd"}}) {
        const RunResult r = Shell("xmllint --noout --schema " + shell_quote(schema_dir + xsd) + " " + file, dir.path());
        EXPECT_NE(r.output.find(" validates"), std::string::npos) << r.output;
    }
    testsupport::write_file(dir.file("zip_check.py"), zip_check);
    Shell("python3 zip_check.py bad.kmz " + shell_quote(testsupport::source_dir() + "/icons") + " doc.kml", dir.path());
    const RunResult kml = Shell("xmllint --noout --schema " + shell_quote(schema_dir + "/kml/ogckml22.xsd") + " doc.kml",
                                dir.path());
    EXPECT_NE(kml.output.find(" validates"), std::string::npos) << kml.output;
    // Strict JSON (no NaN, no Infinity) with the four usable positions.
    const RunResult json = Shell("python3 -c \"import json,sys; d=json.load(open('bad.geojson'), "
                                 "parse_constant=lambda c: sys.exit('not JSON: ' + c)); "
                                 "print(sum(f['properties']['points'] for f in d['features']))\"",
                                 dir.path());
    EXPECT_EQ(json.output, "4\n");
    EXPECT_EQ(Count(read_file(dir.file("bad.gpx")), "<trkpt"), 4u);
    EXPECT_EQ(Count(read_file(dir.file("bad.kml")), "<Point>"), 4u);
    EXPECT_EQ(Count(read_file(dir.file("doc.kml")), "<Point>"), 4u);
}

// The tidy satellite CSV against the tracking CSV of the same run, read with
// Python's csv module: a constant field count; every C/N0 of the tracking
// CSV is in it, the same text, and every value of it that has a column there
// is the one in that column. Printed: values compared, the most SBAS
// satellites of an epoch, rows of BeiDou and Galileo above 36, rows with a
// direction, weeks seen.
const char* sats_check = R"(
import csv, sys, collections
trk_path, sats_path = sys.argv[1:3]
with open(sats_path, newline='') as f:
    sats = list(csv.reader(f))
assert sats[0] == ['GPS Week', 'GPS TOW [s]', 'UTC', 'Constellation', 'SV', 'GLO Slot', 'Band', 'Signal',
                   'C/N0 [dB-Hz]', 'Azimuth [deg]', 'Elevation [deg]'], sats[0]
assert all(len(r) == len(sats[0]) for r in sats), 'field count'
with open(trk_path, newline='') as f:
    trk = list(csv.reader(f))
assert all(len(r) == 251 for r in trk)
blocks = [('GPS', 32, ('L1', 'L2')), ('GLONASS', 14, ('G1', 'G2')), ('Galileo', 36, ('E1', 'E2')),
          ('BeiDou', 36, ('B1', 'B2'))]
columns = {(system, sv, band) for system, n, bands in blocks for sv in range(1, n + 1) for band in bands}
trk_by_tow = {}
for row in trk[1:]:
    if not row[1]:
        continue
    assert row[1] not in trk_by_tow, 'two tracking lines at ' + row[1]
    values = {}
    col = 13
    for system, n, bands in blocks:
        for sv in range(1, n + 1):
            for band in bands:
                if row[col]:
                    values[(system, sv, band)] = row[col]
                col += 1
    if row[249]:
        values[('SBAS', int(row[249]), 'L1')] = row[250]
    trk_by_tow[row[1]] = (row[0], values)
sats_by_tow = collections.defaultdict(lambda: collections.defaultdict(set))
weeks = {}
beyond = azel = 0
sbas = collections.Counter()
for week, tow, utc, system, sv, slot, band, signal, cno, az, el in sats[1:]:
    assert tow and utc.endswith('Z'), (tow, utc)
    weeks[tow] = week
    if az or el:
        assert 0 <= int(az) < 360 and -90 <= int(el) <= 90, (az, el)
        azel += 1
    if not cno:
        assert not band and not signal
        continue
    assert float(cno) > 10.0
    number = int(slot) if system == 'GLONASS' else int(sv)
    if system in ('BeiDou', 'Galileo') and number > 36:
        beyond += 1
    if system == 'SBAS':
        sbas[tow] += 1
    sats_by_tow[tow][(system, number, band)].add(cno)
compared = 0
for tow, (week, values) in trk_by_tow.items():
    if week:
        assert weeks.get(tow, week) == week, (tow, week, weeks.get(tow))
    for key, cno in values.items():
        assert cno in sats_by_tow[tow].get(key, ()), ('missing', tow, key, cno, sats_by_tow[tow].get(key))
        compared += 1
for tow, values in sats_by_tow.items():
    week, trk_values = trk_by_tow.get(tow, ('', {}))
    for key, cnos in values.items():
        if key in columns and key in trk_values:
            assert trk_values[key] in cnos, ('differs', tow, key, cnos, trk_values[key])
        elif key in columns:
            assert False, ('not in the tracking CSV', tow, key, cnos)
print('compared', compared, 'sbas', max(sbas.values(), default=0), 'beyond', beyond, 'azel', azel,
      'weeks', len(set(weeks.values())))
)";

struct SatsLog {
    const char* name;
    const char* make;
    // What the log was chosen for, as the check prints it.
    size_t min_sbas;     // SBAS satellites in one epoch at least
    bool beyond;         // BeiDou or Galileo above 36
    bool azel;           // azimuth and elevation from SV AZ EL
    size_t weeks;        // GPS weeks the rows span
};

void PrintTo(const SatsLog& s, std::ostream* os)
{
    *os << s.name;
}

const SatsLog sats_logs[] = {
    // Five constellations, three SBAS satellites at once, the sky view.
    {"multi", "cp @SOURCE@/examples/real/multi-gnss-1hz.qbp multi.qbp", 3, false, true, 1},
    // BeiDou 37, 41 and 60.
    {"zed", "@TOOLS@/nmea2qbp -o zed.qbp @SOURCE@/tests/data/real-nmea/ublox-zed-f9r.nmea", 0, true, true, 1},
    // A week rollover and a no-fix stretch with tracking dropping out, as JSON lines.
    {"synth", "@TOOLS@/qbpsynth --json -o synth.qbp.json --rate 1 --seconds 400 --seed 11 --faults rollover,gap", 1,
     false, false, 2},
};

class SatsCsv : public ::testing::TestWithParam<SatsLog> {};

TEST_P(SatsCsv, PythonReadsItAndItsCn0IsTheTrackingCsvs)
{
    RequireTools();
    if (HasFatalFailure()) return;
    const SatsLog& s = GetParam();
    TempDir dir;
    Shell(Expand(s.make), dir.path());
    const std::string input = std::string(s.name) + (std::string(s.make).find("--json") != std::string::npos ? ".qbp.json" : ".qbp");
    const RunResult run = run_navdigest({"--sats-csv", input}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    testsupport::write_file(dir.file("sats_check.py"), sats_check);
    const std::string name = s.name;
    const RunResult r = Shell("python3 sats_check.py " + name + "-trk.csv " + name + "-sats.csv", dir.path());
    std::istringstream out(r.output);
    std::string word;
    size_t compared = 0, sbas = 0, beyond = 0, azel = 0, weeks = 0;
    out >> word >> compared >> word >> sbas >> word >> beyond >> word >> azel >> word >> weeks;
    ASSERT_TRUE(out) << r.output;
    EXPECT_GT(compared, 1000u);
    EXPECT_GE(sbas, s.min_sbas);
    EXPECT_EQ(beyond > 0, s.beyond);
    EXPECT_EQ(azel > 0, s.azel);
    EXPECT_EQ(weeks, s.weeks);
}

INSTANTIATE_TEST_SUITE_P(Logs, SatsCsv, ::testing::ValuesIn(sats_logs),
                         [](const ::testing::TestParamInfo<SatsLog>& info) { return std::string(info.param.name); });

// The optional outputs change nothing in the default reports.
TEST(GisOutputsDefaults, DefaultReportsAreTheSameWithEveryFormat)
{
    TempDir plain;
    TempDir all;
    const std::string log = testsupport::source_dir() + "/examples/drive.qbp";
    ASSERT_EQ(run_navdigest({"-b", log}, plain.path()).status, 0);
    ASSERT_EQ(run_navdigest({"-b", "--all-formats", log}, all.path()).status, 0);
    std::vector<std::string> plain_files = testsupport::list_dir(plain.path());
    std::vector<std::string> all_files = testsupport::list_dir(all.path());
    for (const std::string& name : plain_files) {
        SCOPED_TRACE(name);
        // The statistics footer's local time may be a second later in one run.
        EXPECT_EQ(testsupport::normalise_output(name, read_file(plain.file(name))),
                  testsupport::normalise_output(name, read_file(all.file(name))));
    }
    std::vector<std::string> extra;
    std::set_difference(all_files.begin(), all_files.end(), plain_files.begin(), plain_files.end(),
                        std::back_inserter(extra));
    EXPECT_EQ(extra, (std::vector<std::string>{"drive-sats.csv", "drive-stats.json", "drive.geojson", "drive.gpx",
                                               "drive.html", "drive.kmz"}));
}

}  // namespace
