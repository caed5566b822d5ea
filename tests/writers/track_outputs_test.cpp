// The track writers (GPX, GeoJSON, zipped KML) on epochs made here; their
// readers and schemas are in tests/e2e/gis_outputs_test.cpp.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>
#include <zip.h>

#include "support/support.h"
#include "writers/csv/csv_sats.h"
#include "writers/gis/geojson.h"
#include "writers/gis/gpx.h"
#include "writers/kml/kmz.h"
#include "writers/track_points.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

// A fix at a GPS time; UTC only through the week and TOW.
Epoch Fix(uint8_t mode, uint32_t week, uint32_t tow_ms, double lat = 47.0, double lon = 8.0)
{
    // Value-initialisation leaves every field not set below at zero with its flag false. No UTC
    // fields are set, so the record time comes from week and TOW alone.
    Epoch e{};
    e.pos_mode_valid = true;
    e.pos_mode = static_cast<PositionMode>(mode);
    e.lat_lon_deg_valid = true;
    e.lat_deg = lat;
    e.lon_deg = lon;
    e.alt_ellips_m_valid = true;
    // A fixed ellipsoidal altitude, printed as 500.250 in GPX and GeoJSON and as 500.25 in KML.
    e.alt_ellips_m = 500.25;
    e.gps_week_valid = true;
    e.gps_week = week;
    e.gps_tow_ms_valid = true;
    e.gps_tow_ms = tow_ms;
    return e;
}

Epoch NoFix(uint32_t week, uint32_t tow_ms)
{
    Epoch e{};
    // The position mode is marked valid but left at its zero value, with no coordinates. The tests
    // expect such an epoch to be skipped and to break the track.
    e.pos_mode_valid = true;
    e.gps_week_valid = true;
    e.gps_week = week;
    e.gps_tow_ms_valid = true;
    e.gps_tow_ms = tow_ms;
    return e;
}

// How point() treated an epoch: Skipped when it returned false, Joined when it returned true
// without a break, and Breaks when it returned true and set the break flag.
enum class Seen { Skipped, Joined, Breaks };

struct Step {
    Epoch epoch;
    Seen seen;
    // Passed to SCOPED_TRACE, so a failing step names itself.
    const char* why;
};

void Follow(TrackFollower& follower, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        // The flag starts false for each step, so a value left over from an earlier step cannot
        // pass as a break.
        bool breaks = false;
        const bool point = follower.point(s.epoch, record_time_of(s.epoch), &breaks);
        EXPECT_EQ(point ? (breaks ? Seen::Breaks : Seen::Joined) : Seen::Skipped, s.seen);
    }
}

TEST(TrackFollower, BreaksAtNoFixAndGapsButNotAtTheWeekRollover)
{
    // TOWs near the end of week 2344, whose length is 604800000 ms, so the fourth step crosses
    // into the next week.
    const uint32_t w = 2344;
    TrackFollower follower(0);
    // Latitude 91° lies beyond the pole.
    Epoch off_globe = Fix(1, w + 1, 6000, 91.0);
    // From week w at TOW 604799000 to week w+1 at TOW 0 is 1 s, so the rollover joins. After the
    // skipped off-globe epoch, 13001 − 7000 = 6001 ms breaks, while the earlier 5000 ms step
    // joined.
    Follow(follower, {
        {NoFix(w, 604797000), Seen::Skipped, "no fix before the first point"},
        {Fix(1, w, 604798000), Seen::Joined, "the first point"},
        {Fix(1, w, 604799000), Seen::Joined, "1 s on"},
        {Fix(4, w + 1, 0), Seen::Joined, "the week rolls over; a new mode is no break"},
        {NoFix(w + 1, 1000), Seen::Skipped, "no fix"},
        {Fix(1, w + 1, 2000), Seen::Breaks, "after a no-fix epoch"},
        {Fix(1, w + 1, 7000), Seen::Joined, "5 s on: five intervals of 1 s"},
        {off_globe, Seen::Skipped, "a latitude beyond the pole is no point"},
        {Fix(1, w + 1, 13001), Seen::Breaks, "6.001 s on"},
        {Fix(1, w + 1, 12000), Seen::Breaks, "time running backwards"},
    });
}

TEST(TrackFollower, TheGapFollowsTheRateOfTheLog)
{
    TrackFollower follower(0);
    Epoch no_week = Fix(2, 0, 2800);
    // The week flag is cleared, so only the TOW is left to compare.
    no_week.gps_week_valid = false;
    // The 100 ms steps set the interval and the 5 ms step leaves it unchanged. 2205 − 1105 = 1100
    // ms still joins, while 3306 − 2205 = 1101 ms breaks. TOW 2800 without a week lies before
    // 3306, so it breaks as time running backwards.
    Follow(follower, {
        {Fix(2, 2000, 1000), Seen::Joined, "first"},
        {Fix(2, 2000, 1100), Seen::Joined, "10 Hz"},
        {Fix(2, 2000, 1105), Seen::Joined, "5 ms: no interval"},
        {Fix(2, 2000, 2205), Seen::Joined, "1.1 s: the interval and one second more"},
        {Fix(2, 2000, 3306), Seen::Breaks, "1.101 s"},
        {no_week, Seen::Breaks, "without a week: within one week, backwards here"},
    });
    // The gap is the 100 ms interval plus one second.
    EXPECT_EQ(follower.gap_ms(), 1100);

    // With a placemark rate the points are its period apart at least.
    TrackFollower decimated(1);
    std::vector<Step> steps;
    for (uint32_t tow = 0; tow <= 6000; tow += 100) {
        const bool whole = tow % 1000 == 0;
        steps.push_back({Fix(1, 2000, tow), whole ? Seen::Joined : Seen::Skipped, "10 Hz at 1 Hz"});
    }
    // 11000 − 6000 = 5000 ms joins and 17000 − 11000 = 6000 ms breaks, matching the 5000 ms gap
    // checked below.
    steps.push_back({Fix(1, 2000, 11000), Seen::Joined, "5 s at 1 Hz"});
    steps.push_back({Fix(1, 2000, 17000), Seen::Breaks, "6 s at 1 Hz"});
    Follow(decimated, steps);
    EXPECT_EQ(decimated.gap_ms(), 5000);
}

TEST(TrackTime, OwnUtcFirstElseGpsTime)
{
    Epoch e = Fix(1, 1930, 18000);
    RecordTime t = record_time_of(e);
    ASSERT_TRUE(t.utc_valid);
    EXPECT_EQ(t.utc_ms, 1483228800000);  // 2017-01-01 00:00:00 UTC
    // Once the epoch has its own valid UTC date and time, they take precedence over the GPS week
    // and TOW.
    e.utc_date_valid = e.utc_time_valid = true;
    e.utc_year = 2024;
    e.utc_month = 12;
    e.utc_day = 18;
    e.utc_hour = 11;
    e.utc_min = 59;
    e.utc_sec = 42.0079;
    t = record_time_of(e);
    // The seconds 42.0079 round to 42008 ms.
    EXPECT_EQ(t.utc_ms, 1734523182008);
    e.utc_month = 13;  // not a date: the GPS time instead
    // An impossible month makes the epoch's own UTC unusable, and the GPS-derived value comes
    // back.
    EXPECT_EQ(record_time_of(e).utc_ms, 1483228800000);
    e.gps_week_valid = false;
    // With neither a usable own UTC nor a week there is no UTC at all, although the TOW is still
    // valid.
    EXPECT_FALSE(record_time_of(e).utc_valid);
}

TEST(TrackName, TitleWithoutItsDashElseTheBaseName)
{
    Options o;
    // Without a title the base name becomes the track name.
    EXPECT_EQ(track_name(o, "drive"), "drive");
    o.title = "Run 7 - ";
    // The trailing " - " of the title is dropped.
    EXPECT_EQ(track_name(o, "drive"), "Run 7");
    o.title = "eighteen-letters-x -";  // "<title> - " cut to 20 characters
    // 18 characters plus a space and a dash fill the 20, so only the trailing " -" is removed.
    EXPECT_EQ(track_name(o, "drive"), "eighteen-letters-x");
}

TEST(GpxFix, EveryDifferentialSolutionIsDgps)
{
    // The index is the mode: 0 and 5 give "none", 1 gives "3d", and 2, 3, 4 and 6 give "dgps".
    const char* const want[] = {"none", "3d", "dgps", "dgps", "dgps", "none", "dgps"};
    for (uint8_t mode = 0; mode < 7; ++mode) EXPECT_STREQ(gpx_fix_type(mode), want[mode]) << int{mode};
    // Modes 7 and 9 have no GPX fix value, so nullptr comes back.
    EXPECT_EQ(gpx_fix_type(7), nullptr);
    EXPECT_EQ(gpx_fix_type(9), nullptr);
}

template <class R>
std::string Write(R& report, const std::string& path, const std::vector<Epoch>& epochs)
{
    // Each step is checked with EXPECT, so a failed step still lets the text read from the path be
    // returned.
    EXPECT_TRUE(report.open(path.c_str()));
    for (const Epoch& e : epochs) report.epoch(e);
    EXPECT_EQ(report.close(), 0);
    EXPECT_EQ(report.publish(), 0);
    return testsupport::read_file(path);
}

TEST(GpxReport, WholeDocument)
{
    TempDir dir;
    Options o;
    // The track name contains &, < and >, which the document must escape in both name elements.
    GpxReport gpx(o, "A & <B>");
    Epoch first = Fix(1, 2345, 302400000, 48.137399966, 11.5754998);
    first.svs_used_valid = true;
    first.svs_used = 15;
    first.hdop_valid = first.pdop_valid = true;
    first.hdop = 0.95;
    first.pdop = 1.45;
    Epoch rtk = Fix(4, 2345, 302401000, -33.5, -70.25);
    // The RTK point has no ele element because its altitude is invalid, and no sat, hdop or pdop
    // because those flags are unset.
    rtk.alt_ellips_m_valid = false;
    // Mode 5 gives <fix>none</fix>, yet the point is still written, and longitude 180 comes out as
    // −180.
    Epoch dr = Fix(5, 2345, 302403000, 0.0, 180.0);
    // The no-fix epoch between the RTK and mode-5 epochs ends the first trkseg, so the last point
    // opens a second one. 48.137399966 rounds to 48.13739997 at eight decimals.
    const std::string doc = Write(gpx, dir.file("t.gpx"), {first, rtk, NoFix(2345, 302402000), dr});
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"navdigest 2.3.6\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
              " <metadata><name>A &amp; &lt;B&gt;</name></metadata>\r\n"
              " <trk>\r\n"
              "  <name>A &amp; &lt;B&gt;</name>\r\n"
              "  <trkseg>\r\n"
              "   <trkpt lat=\"48.13739997\" lon=\"11.57549980\"><ele>500.250</ele>"
              "<time>2024-12-18T11:59:42.000Z</time><fix>3d</fix><sat>15</sat><hdop>0.95</hdop><pdop>1.45</pdop>"
              "</trkpt>\r\n"
              "   <trkpt lat=\"-33.50000000\" lon=\"-70.25000000\"><time>2024-12-18T11:59:43.000Z</time><fix>dgps</fix>"
              "</trkpt>\r\n"
              "  </trkseg>\r\n"
              "  <trkseg>\r\n"
              "   <trkpt lat=\"0.00000000\" lon=\"-180.00000000\"><ele>500.250</ele>"
              "<time>2024-12-18T11:59:45.000Z</time><fix>none</fix></trkpt>\r\n"
              "  </trkseg>\r\n"
              " </trk>\r\n"
              "</gpx>\r\n");
}

TEST(GpxReport, NoPointsIsAnEmptyTrack)
{
    TempDir dir;
    GpxReport gpx(Options{}, "x");
    // With only a no-fix epoch the track keeps its name but holds no trkseg.
    const std::string doc = Write(gpx, dir.file("t.gpx"), {NoFix(1, 0)});
    EXPECT_NE(doc.find("  <name>x</name>\r\n </trk>\r\n</gpx>\r\n"), std::string::npos) << doc;
}

// SPS, SPS, then RTK fixed (its line starts at the last SPS point), a break,
// a lone DGPS point (a Point), a break and one more SPS line.
TEST(GeoJsonReport, WholeDocument)
{
    TempDir dir;
    GeoJsonReport geojson(Options{}, "q\"\\\x01\xff");
    const uint32_t w = 2345;
    const std::string doc = Write(geojson, dir.file("t.geojson"),
        {Fix(1, w, 1000, 1.0, 2.0), Fix(1, w, 2000, 1.5, 2.5), Fix(4, w, 3000, 2.0, 3.0), NoFix(w, 4000),
         Fix(2, w, 5000, 3.0, 4.0), Fix(1, w, 60000, 4.0, 5.0), Fix(1, w, 61000, 5.0, 6.0)});
    EXPECT_EQ(doc,
              "{\"type\":\"FeatureCollection\",\"name\":\"q\\\"\\\\\\u0001\\u00ff\",\"features\":[\r\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\r\n"
              "[2.00000000,1.00000000,500.250],\r\n"
              "[2.50000000,1.50000000,500.250]\r\n"
              "]},\"properties\":{\"mode\":\"SPS\",\"mode_code\":1,\"start\":\"2024-12-14T23:59:43.000Z\","
              "\"end\":\"2024-12-14T23:59:44.000Z\",\"points\":2}},\r\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\r\n"
              "[2.50000000,1.50000000,500.250],\r\n"
              "[3.00000000,2.00000000,500.250]\r\n"
              "]},\"properties\":{\"mode\":\"RTK Fixed\",\"mode_code\":4,\"start\":\"2024-12-14T23:59:44.000Z\","
              "\"end\":\"2024-12-14T23:59:45.000Z\",\"points\":2}},\r\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[4.00000000,3.00000000,500.250]},"
              "\"properties\":{\"mode\":\"DGPS\",\"mode_code\":2,\"start\":\"2024-12-14T23:59:47.000Z\","
              "\"end\":\"2024-12-14T23:59:47.000Z\",\"points\":1}},\r\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\r\n"
              "[5.00000000,4.00000000,500.250],\r\n"
              "[6.00000000,5.00000000,500.250]\r\n"
              "]},\"properties\":{\"mode\":\"SPS\",\"mode_code\":1,\"start\":\"2024-12-15T00:00:42.000Z\","
              "\"end\":\"2024-12-15T00:00:43.000Z\",\"points\":2}}\r\n"
              "]}\r\n");
}

TEST(GeoJsonReport, NoPointsIsAnEmptyCollection)
{
    TempDir dir;
    GeoJsonReport geojson(Options{}, "x");
    // No epochs at all still give a valid collection with an empty feature list.
    EXPECT_EQ(Write(geojson, dir.file("t.geojson"), {}),
              "{\"type\":\"FeatureCollection\",\"name\":\"x\",\"features\":[\r\n]}\r\n");
}

// doc.kml and the names of the archive, read back with libzip.
std::vector<std::string> ZipNames(const std::string& path, std::string* doc)
{
    std::vector<std::string> names;
    int error = 0;
    // The archive is opened read-only. On failure the libzip error code is reported and no names
    // are returned.
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr) {
        ADD_FAILURE() << "zip_open " << error;
        return names;
    }
    // Names are collected by index, which is the order the entries have in the archive.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.push_back(zip_get_name(z, i, 0));
    zip_stat_t st;
    zip_stat(z, "doc.kml", 0, &st);
    // The size from zip_stat sizes the buffer, so one read takes the whole doc.kml.
    doc->resize(st.size);
    zip_file_t* f = zip_fopen(z, "doc.kml", 0);
    EXPECT_EQ(zip_fread(f, doc->data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    zip_close(z);
    return names;
}

TEST(KmzReport, PlacemarksInSchemaOrderWithTimeStampsAndIcons)
{
    TempDir dir;
    Options o;
    // kml_show_base adds the Base Station folder checked below.
    o.kml_show_base = true;
    KmzReport kmz(o, "R&D");
    const std::string path = dir.file("t.kmz");
    ASSERT_TRUE(kmz.open(path.c_str()));
    Epoch moving = Fix(1, 2345, 1000, 1.0, 2.0);
    moving.cog_deg_valid = moving.sog_mps_valid = true;
    moving.cog_deg = 45.0;
    moving.sog_mps = 3.0;
    Epoch no_time = Fix(4, 0, 0, 1.5, 2.5);
    no_time.gps_week_valid = no_time.gps_tow_ms_valid = false;
    kmz.epoch(moving);
    kmz.base_position(BasePosition{true, 4300000.0, 600000.0, 4600000.0});
    kmz.epoch(no_time);
    ASSERT_EQ(kmz.close(), 0);
    ASSERT_EQ(kmz.publish(), 0);

    std::string doc;
    const std::vector<std::string> names = ZipNames(path, &doc);
    // doc.kml comes first, followed by 18 icon images, the last being icons/target.png.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names[0], "doc.kml");
    EXPECT_EQ(names[1], "icons/track-none.png");
    EXPECT_EQ(names[18], "icons/target.png");
    // rfind from position 0 can only match at the start, so this checks the document's prefix.
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
                        " <Document>\r\n  <name>R&amp;D</name>\r\n  <Style id=\"BlackLine\">",
                        0),
              0u);
    EXPECT_NE(doc.find("  <Style id=\"RedNE\"><IconStyle><color>FF0000FF</color><scale>1.2</scale>"
                       "<Icon><href>icons/track-2.png</href></Icon></IconStyle><BalloonStyle>"),
              std::string::npos);
    // name, description, TimeStamp, styleUrl, geometry.
    const size_t start = doc.find("   <Placemark>\r\n    <name>Start</name>\r\n    <description><![CDATA[");
    ASSERT_NE(start, std::string::npos);
    // The search starts at the Start placemark, so its TimeStamp, styleUrl and Point must follow
    // its description in that order.
    EXPECT_NE(doc.find("]]></description>\r\n    <TimeStamp><when>2024-12-14T23:59:43.000Z</when></TimeStamp>"
                       "<styleUrl>#RedNE</styleUrl><Point><coordinates>2.00000000,1.00000000,500.25</coordinates>"
                       "</Point>\r\n   </Placemark>\r\n",
                       start),
              std::string::npos);
    // Without a time, no stamp, on the placemark nor on its segment.
    EXPECT_NE(doc.find("]]></description>\r\n    <styleUrl>#GreenStatic</styleUrl>"), std::string::npos);
    // Both points join one line in the track folder even though the second one has no time.
    EXPECT_NE(doc.find("  <Folder><name>GNSS Track</name>\r\n   <Placemark><styleUrl>#GreenLine</styleUrl>"
                       "<LineString><coordinates>2.00000000,1.00000000,500.25 2.50000000,1.50000000,500.25"
                       "</coordinates></LineString></Placemark>\r\n  </Folder>\r\n"),
              std::string::npos);
    EXPECT_NE(doc.find("  <Folder><name>Base Station</name>\r\n   <Placemark>\r\n    <description>"), std::string::npos);
    const std::string tail = "  </Folder>\r\n </Document>\r\n</kml>\r\n";
    EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
}

TEST(KmzReport, AFileThatCannotBeMadeFailsTheOpenAndADiscardLeavesNothing)
{
    TempDir dir;
    KmzReport missing(Options{}, "x");
    EXPECT_FALSE(missing.open(dir.file("no/such/dir/t.kmz").c_str()));
    // The directory does not exist, so open fails. close then returns ENOENT, and failure()
    // carries the creation message with the path.
    EXPECT_EQ(missing.close(), ENOENT);
    EXPECT_EQ(missing.failure(), dir.file("no/such/dir/t.kmz") + ": cannot create: No such file or directory");

    KmzReport kmz(Options{}, "x");
    const std::string path = dir.file("t.kmz");
    ASSERT_TRUE(kmz.open(path.c_str()));
    kmz.epoch(Fix(1, 2345, 1000));
    kmz.close();
    // discard after close removes the unfinished archive, so nothing remains.
    kmz.discard();
    EXPECT_TRUE(testsupport::list_dir(dir.path()).empty());
}

// libzip writes the archive into the report's unfinished file beside the
// final name; only publish() gives it that name.
TEST(KmzReport, TheArchiveTakesItsNameOnlyWhenPublished)
{
    TempDir dir;
    const std::string path = dir.file("t.kmz");
    // An older file at the final name stays untouched until publish.
    testsupport::write_file(path, "previous");
    KmzReport kmz(Options{}, "x");
    ASSERT_TRUE(kmz.open(path.c_str()));
    kmz.epoch(Fix(1, 2345, 1000));
    ASSERT_EQ(kmz.close(), 0);
    EXPECT_EQ(testsupport::read_file(path), "previous");
    const std::vector<std::string> names = testsupport::list_dir(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // The order of the listing is not relied on: the unfinished file is whichever name is not
    // t.kmz.
    const std::string unfinished = names[0] == "t.kmz" ? names[1] : names[0];
    // The unfinished file's name is a dot, the final name and a fixed marker, with more characters
    // after it.
    EXPECT_EQ(unfinished.rfind(".t.kmz.navdigest-unfinished-", 0), 0u) << unfinished;
    std::string doc;
    EXPECT_EQ(ZipNames(dir.file(unfinished), &doc).size(), 19u);

    ASSERT_EQ(kmz.publish(), 0);
    EXPECT_EQ(testsupport::list_dir(dir.path()), std::vector<std::string>{"t.kmz"});
    std::string published;
    EXPECT_EQ(ZipNames(path, &published).size(), 19u);
    // The archive at the final name carries the same doc.kml that was read from the unfinished
    // file.
    EXPECT_EQ(published, doc);
}

// A disk that fills up while libzip writes (here a file-size limit): the
// archive's own failure, and nothing is left.
TEST(KmzReport, AnArchiveThatCannotBeWrittenIsAnError)
{
    TempDir dir;
    KmzReport kmz(Options{}, "x");
    const std::string path = dir.file("t.kmz");
    ASSERT_TRUE(kmz.open(path.c_str()));
    kmz.epoch(Fix(1, 2345, 1000));

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process.
    const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 48 * 1024;  // the pieces of doc.kml fit, the 75 kB of icons do not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int error = kmz.close();
    // The limit and the handler are restored right after close, before any check, so later writes
    // in this process are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);

    EXPECT_EQ(error, EFBIG);
    // The message names the final path and reports a write failure, not a creation failure.
    EXPECT_EQ(kmz.failure(), path + ": cannot write: File too large");
    kmz.discard();
    EXPECT_TRUE(testsupport::list_dir(dir.path()).empty());
}

}  // namespace

namespace {

TrackedSignal Signal(GnssSystem system, uint8_t code, uint8_t sat, uint8_t slot, float cn0)
{
    // The fields are system, signal code, satellite number, slot and C/N0, in the struct's order.
    return TrackedSignal{system, code, sat, slot, cn0};
}

// One epoch: signals in the order they came, the sky view as the assembler
// keeps it, and a record time without a week.
TEST(SatsCsvReport, OneRowPerSatelliteAndSignalInTheTrackingCsvOrder)
{
    TempDir dir;
    SatsCsvReport report;
    const std::string path = dir.file("t-sats.csv");
    ASSERT_TRUE(report.open(path.c_str()));

    static TrackedSignals signals{};
    // The static buffer is refilled from count zero.
    signals.count = 0;
    for (const TrackedSignal& s :
         {Signal(GnssSystem::Sbas, 2, 133, 0, 43.0f), Signal(GnssSystem::BeiDou, 12, 41, 0, 31.25f),
          Signal(GnssSystem::Gps, 1, 5, 0, 38.5f), Signal(GnssSystem::Gps, 0, 5, 0, 45.0f),
          Signal(GnssSystem::Glonass, 3, 0, 4, 40.0f), Signal(GnssSystem::Sbas, 2, 131, 0, 45.0f),
          Signal(GnssSystem::Galileo, 20, 36, 0, 30.0f)}) {
        // The signals arrive out of order: SBAS and BeiDou come first, and GPS L2 comes before L1.
        signals.signals[signals.count++] = s;
    }
    static SkyView sky{};
    auto place = [](GnssSystem system, uint8_t sat, uint16_t az, int8_t el, bool updated, int64_t utc_ms) {
        SkyPosition& p = sky.sats[sky.count];
        p = SkyPosition{system, sat, az, el, updated, true, utc_ms};
        // Appends a sky entry and stores its position plus one under its system and satellite
        // number. Every other index entry stays at zero from value-initialisation.
        sky.index[static_cast<uint32_t>(system)][sat] = ++sky.count;
    };
    const int64_t now = 1734523182000;
    place(GnssSystem::Gps, 5, 120, 45, true, now);
    // An entry exactly 60000 ms old is still shown, while one 60001 ms old is not.
    place(GnssSystem::Glonass, 96, 300, 12, false, now - 60000);   // a minute old: still shown
    place(GnssSystem::BeiDou, 41, 104, 48, false, now - 60001);    // older: not
    place(GnssSystem::Galileo, 9, 34, 6, true, now);               // in view, not tracked
    place(GnssSystem::Glonass, 100, 20, -2, true, now);            // in view, not tracked
    place(GnssSystem::Gps, 7, 90, 3, false, now);                  // not named in this epoch

    RecordTime time{};
    // The record time has a TOW and UTC but no week, so the week column stays empty.
    time.gps_tow_ms_valid = true;
    time.gps_tow_ms = 302400000;
    time.utc_valid = true;
    time.utc_ms = now;
    Epoch e{};
    report.epoch_detail(e, EpochDetail{&time, &signals, &sky});
    // Nothing for an epoch without signals or a sky view.
    report.epoch_detail(e, EpochDetail{&time, nullptr, nullptr});
    ASSERT_EQ(report.close(), 0);
    ASSERT_EQ(report.publish(), 0);

    // Every row starts with the empty week, TOW 302400.000 s and the UTC.
    const std::string t = ",302400.000,2024-12-18T11:59:42.000Z,";
    // Rows follow the order GPS, GLONASS, Galileo, BeiDou, SBAS, and satellite number within each,
    // with L1 before L2 whatever the arrival order. Satellites in view but not tracked get empty
    // signal fields, and tracked ones without a recent sky entry get empty azimuth and elevation.
    // GLONASS rows show a slot instead of an SV, GPS 7 does not appear, and 31.25 prints as 31.2.
    EXPECT_EQ(testsupport::read_file(path),
              "GPS Week,GPS TOW [s],UTC,Constellation,SV,GLO Slot,Band,Signal,C/N0 [dB-Hz],Azimuth [deg],"
              "Elevation [deg]\r\n" +
                  t + "GPS,5,,L1,L1C,45.0,120,45\r\n" +
                  t + "GPS,5,,L2,L2C,38.5,120,45\r\n" +
                  t + "GLONASS,,4,G1,G1C,40.0,300,12\r\n" +
                  t + "GLONASS,,8,,,,20,-2\r\n" +
                  t + "Galileo,9,,,,,34,6\r\n" +
                  t + "Galileo,36,,E2,E7I,30.0,,\r\n" +
                  t + "BeiDou,41,,B1,B1,31.2,,\r\n" +
                  t + "SBAS,131,,L1,L1C,45.0,,\r\n" +
                  t + "SBAS,133,,L1,L1C,43.0,,\r\n");
}

}  // namespace
