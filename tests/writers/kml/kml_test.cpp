/*
 * Tests KmlReport by driving it through the fixture's Open, then report->epoch or base_position,
 * then Close, which runs finish, close and publish in that order and reads back the finished file.
 * The written KML is cut apart by plain string searches that depend on its exact indentation and
 * CRLF line ends. Folder finds a folder's body, Placemarks splits the position folder at each
 * placemark head, Segments takes the track folder one line per segment, and StyleOf pulls a style
 * name. Receiver identity reaches the report through a real EpochAssembler fed settings responses,
 * so the description tests cover that path as well. Other tests fork to run out of descriptors, or
 * call ogrinfo and the kmlicons tool.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/assembler.h"
#include "model/qbp_records.h"
#include "support/support.h"
#include "writers/kml/kml.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

// A fix in the given position mode; everything else invalid.
Epoch Fix(PositionMode mode, double lat_deg, double lon_deg, double alt_m = 0.0)
{
    Epoch d{};
    d.pos_mode_valid = true;
    d.pos_mode = mode;
    d.lat_lon_deg_valid = true;
    d.lat_deg = lat_deg;
    d.lon_deg = lon_deg;
    d.alt_ellips_m_valid = true;
    d.alt_ellips_m = alt_m;
    return d;
}

// The same by the mode's code, as the reports print it.
Epoch Fix(uint8_t code, double lat_deg, double lon_deg, double alt_m = 0.0)
{
    // The cast accepts any byte, including codes with no named PositionMode such as 200, which the
    // mode test uses to reach the unknown styles.
    return Fix(static_cast<PositionMode>(code), lat_deg, lon_deg, alt_m);
}

// The position stays fixed and only the GPS time of week varies, which is the field the rate
// decimation reads.
Epoch FixAt(uint8_t mode, uint32_t tow_ms)
{
    Epoch d = Fix(mode, 47.0, 8.0, 400.0);
    d.gps_tow_ms_valid = true;
    d.gps_tow_ms = tow_ms;
    return d;
}

// Builds a base position already marked valid, with the coordinates in the X, Y, Z order the base
// balloon prints them.
BasePosition Base(double x, double y, double z)
{
    return BasePosition{true, x, y, z};
}

// Discards every epoch: Receiver needs an assembler only for the receiver identity it gathers, not
// for epochs.
class NoEpochs : public EpochSink {
public:
    void epoch(const Epoch&) override {}
};

// The receiver identity of the run, as an assembler gathers it.
class Receiver {
public:
    // Feeds one settings response through the assembler.
    void set(const char* section, const char* name, const char* value)
    {
        // Value-initialised, so every text array is zero-filled and the strncpy calls below,
        // copying at most size-1 bytes, leave a terminator even when the input is too long.
        qbp::Settings s{};
        std::strncpy(s.section, section, sizeof s.section - 1);
        std::strncpy(s.name, name, sizeof s.name - 1);
        std::strncpy(s.value, value, sizeof s.value - 1);
        // The response goes through the assembler's message entry point, so ReceiverInfo is filled
        // by its own settings handling rather than set by hand.
        assembler_->message(message_id(qbp::msg::SETTINGS_READ_RESP), qbp::Record(s));
    }
    // The next run starts with none.
    void reset() { assembler_ = std::make_unique<EpochAssembler>(Options{}, no_epochs_); }
    // The reference points into the current assembler; reset() replaces that assembler, so a
    // reference taken before a reset must not be used after it.
    const ReceiverInfo& info() const { return assembler_->receiver(); }

private:
    NoEpochs no_epochs_;
    // no_epochs_ is declared before assembler_, so it is constructed first and is alive when the
    // assembler is given it.
    std::unique_ptr<EpochAssembler> assembler_ = std::make_unique<EpochAssembler>(Options{}, no_epochs_);
};

size_t Count(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    // Counts non-overlapping matches: each search resumes after the end of the previous one, so
    // "aa" is found once in "aaa".
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
    return n;
}

// The content of the folder with the given name, or an empty text when the
// document has no such folder.
std::string Folder(const std::string& doc, const std::string& name)
{
    // The match includes the two-space indent and CRLF the writer puts on folder heads, so a
    // change of that layout makes every folder look absent.
    const std::string head = "  <Folder><name>" + name + "</name>\r\n";
    const size_t begin = doc.find(head);
    if (begin == std::string::npos) return "";
    // If no closing tag follows, end is npos and the length below wraps to a huge count, which
    // substr clamps to the rest of the document.
    const size_t end = doc.find("  </Folder>\r\n", begin);
    return doc.substr(begin + head.size(), end - begin - head.size());
}

bool HasFolder(const std::string& doc, const std::string& name)
{
    return doc.find("  <Folder><name>" + name + "</name>\r\n") != std::string::npos;
}

// The epoch placemarks of the document, each from its first line to its last.
std::vector<std::string> Placemarks(const std::string& doc)
{
    // Each placemark runs up to the next placemark head; the last one has none after it and so
    // runs to the end of the folder body.
    const std::string folder = Folder(doc, "GNSS Position");
    const std::string head = "   <Placemark>\r\n";
    std::vector<std::string> out;
    for (size_t pos = folder.find(head); pos != std::string::npos;) {
        const size_t next = folder.find(head, pos + head.size());
        out.push_back(folder.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        pos = next;
    }
    return out;
}

std::vector<std::string> Segments(const std::string& doc)
{
    // Each track segment is written as one line, so the folder body split into lines gives one
    // entry per segment, and an empty folder gives none.
    return testsupport::split_lines(Folder(doc, "GNSS Track"));
}

std::string StyleOf(const std::string& placemark)
{
    const std::string head = "<styleUrl>#";
    const size_t begin = placemark.find(head);
    // Empty when the placemark has no styleUrl, so a comparison against a style name then fails
    // visibly.
    if (begin == std::string::npos) return "";
    const size_t end = placemark.find("</styleUrl>", begin);
    return placemark.substr(begin + head.size(), end - begin - head.size());
}

std::string CurrentDir()
{
    char buf[4096];
    // Empty on failure; WorkingDir's later chdir back to it would then fail its check.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Each test gets a fresh temporary directory and default options; tests set options before Open,
// because Open builds the report from them.
class KmlTest : public ::testing::Test {
protected:
    void Open()
    {
        // A new report per Open replaces any previous one, so one test body can write several
        // documents with changed options.
        report = std::make_unique<KmlReport>(options);
        ASSERT_TRUE(report->open(path.c_str()));
    }
    // Finishes the document with the receiver identity and closes it.
    std::string Close()
    {
        // finish writes the closing content with the receiver description, then close ends the
        // file and publish puts it under track.kml; both must return 0 here.
        RunSummary run;
        run.receiver = receiver.info();
        report->finish(run);
        EXPECT_EQ(report->close(), 0);
        EXPECT_EQ(report->publish(), 0);
        return testsupport::read_file(path);
    }
    void Setting(const char* section, const char* name, const char* value) { receiver.set(section, name, value); }
    // A document of the given epochs.
    std::string Document(const std::vector<Epoch>& epochs)
    {
        Open();
        for (const Epoch& d : epochs) report->epoch(d);
        return Close();
    }

    TempDir dir;
    // Declared after dir, so the directory exists when this path is formed.
    std::string path = dir.file("track.kml");
    Options options{};
    Receiver receiver;
    std::unique_ptr<KmlReport> report;
};

// Of five epochs, those with no mode, with no position and with NoFix are dropped, leaving two
// placemarks, and the one segment runs straight from the first to the last written epoch as
// lon,lat,alt with eight and two decimals.
TEST_F(KmlTest, EpochsWithoutModeOrPositionOrFixAreSkippedAndTheTrackJoinsTheWrittenOnes)
{
    Epoch no_mode = Fix(1, 2.0, 2.0);
    no_mode.pos_mode_valid = false;
    Epoch no_position = Fix(1, 3.0, 3.0);
    no_position.lat_lon_deg_valid = false;
    const Epoch no_fix = Fix(PositionMode::NoFix, 4.0, 4.0);

    const std::string doc =
        Document({Fix(1, 1.0, 10.0, 100.0), no_mode, no_position, no_fix, Fix(1, 5.0, 20.0, 200.0)});

    ASSERT_EQ(Placemarks(doc).size(), 2u);
    EXPECT_NE(Placemarks(doc)[1].find("<coordinates>20.00000000,5.00000000,200.00</coordinates>"), std::string::npos);
    const std::vector<std::string> segments = Segments(doc);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0],
              "   <Placemark><styleUrl>#RedLine</styleUrl><LineString><coordinates>10.00000000,1.00000000,100.00 "
              "20.00000000,5.00000000,200.00</coordinates></LineString></Placemark>");
}

// A position that is no number or lies off the globe is no placemark and
// no segment end; the track joins the usable ones. A base position that is
// no number is no placemark either.
TEST_F(KmlTest, PositionsOffTheGlobeAreSkipped)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    options.kml_show_base = 1;
    Open();
    report->epoch(Fix(1, 1.0, 10.0, 100.0));
    for (const Epoch& bad : {Fix(1, nan, 3.0), Fix(1, 3.0, nan), Fix(1, inf, 3.0), Fix(1, 3.0, -inf),
                             Fix(1, 90.001, 3.0), Fix(1, -90.001, 3.0), Fix(1, 3.0, 180.001), Fix(1, 3.0, -180.001),
                             Fix(1, 3.0, 3.0, nan), Fix(1, 3.0, 3.0, inf)})
        report->epoch(bad);
    report->epoch(Fix(1, 5.0, 20.0, 200.0));
    report->epoch(Fix(1, -90.0, -180.0, 0.0));  // the edges are on the globe
    report->base_position(Base(nan, 600000.0, 4900000.0));
    report->base_position(Base(4000000.0, inf, 4900000.0));
    const std::string doc = Close();

    // Kept are the first epoch, the one at 5/20 and the one exactly on the -90/-180 edge: three
    // placemarks. The ten bad epochs between the first two leave the first segment joining them
    // directly, and the edge epoch adds a second segment. Both base positions contain a
    // non-number, so there is no base folder, and no nan or inf text appears anywhere.
    EXPECT_EQ(Placemarks(doc).size(), 3u);
    const std::vector<std::string> segments = Segments(doc);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NE(segments[0].find("<coordinates>10.00000000,1.00000000,100.00 20.00000000,5.00000000,200.00<"),
              std::string::npos);
    EXPECT_EQ(doc.find("Base Station"), std::string::npos);
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    EXPECT_EQ(doc.find("inf"), std::string::npos);
}

// Modes 1, 4 and 2 in turn. Only the first placemark carries the Start name; each later epoch adds
// a segment from the previous written point, coloured by its own mode, so mode 4 gives GreenLine
// and mode 2 gives CyanLine.
TEST_F(KmlTest, OnlyTheFirstPlacemarkIsNamedStartAndTheSecondOpensTheTrack)
{
    Epoch no_alt = Fix(2, 3.0, 30.0, 7.0);
    no_alt.alt_ellips_m_valid = false;  // the segment takes the stored value, the point 0
    const std::string doc = Document({Fix(1, 1.0, 10.0, 1.5), Fix(4, 2.0, 20.0, 2.5), no_alt});

    const std::vector<std::string> placemarks = Placemarks(doc);
    ASSERT_EQ(placemarks.size(), 3u);
    EXPECT_EQ(placemarks[0].rfind("   <Placemark>\r\n    <name>Start</name>\r\n    <styleUrl>", 0), 0u);
    EXPECT_EQ(Count(doc, "<name>Start</name>"), 1u);
    EXPECT_NE(placemarks[2].find("<Point><coordinates>30.00000000,3.00000000,0.00</coordinates></Point>"),
              std::string::npos);

    const std::vector<std::string> segments = Segments(doc);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NE(segments[0].find("#GreenLine</styleUrl><LineString><coordinates>10.00000000,1.00000000,1.50 "
                               "20.00000000,2.00000000,2.50</coordinates>"),
              std::string::npos);
    EXPECT_NE(segments[1].find("#CyanLine</styleUrl><LineString><coordinates>20.00000000,2.00000000,2.50 "
                               "30.00000000,3.00000000,7.00</coordinates>"),
              std::string::npos);
}

// With no epochs at all, the position and track folders are still written, empty; the base folder
// is not.
TEST_F(KmlTest, AnEmptyRunStillHasTheTrackFolder)
{
    const std::string doc = Document({});
    EXPECT_TRUE(HasFolder(doc, "GNSS Position"));
    EXPECT_TRUE(HasFolder(doc, "GNSS Track"));
    EXPECT_FALSE(HasFolder(doc, "Base Station"));
    EXPECT_TRUE(Placemarks(doc).empty());
    EXPECT_TRUE(Segments(doc).empty());
}

// tows_ms are fed in this order; kept_ms are the times of week that must appear, in the same
// order, in the placemark balloons.
struct RateCase {
    uint32_t rate_hz;
    std::vector<uint32_t> tows_ms;
    std::vector<uint32_t> kept_ms;
};

// An epoch is kept when its TOW lies from 5 ms before a multiple of 1000/rate ms to 4 ms after it.
// At 1 Hz, 100995 and 101004 both survive around 101000, so this is not one epoch per slot, while
// 101005 (+5) and 101994 (-6) are dropped and 101999 (-1) is kept. At 10 Hz the grid is 100 ms, so
// 100194 is dropped and 100195 kept. Rate 0 keeps every epoch.
TEST_F(KmlTest, RateKeepsEpochsWithin5MsOfTheRateGrid)
{
    const RateCase cases[] = {
        {1, {100000, 100100, 100995, 101004, 101005, 101994, 101999}, {100000, 100995, 101004, 101999}},
        {2, {100000, 100250, 100500, 100504, 100505}, {100000, 100500, 100504}},
        {5, {100000, 100100, 100200, 100400}, {100000, 100200, 100400}},
        {10, {100000, 100050, 100095, 100100, 100104, 100105, 100194, 100195}, {100000, 100095, 100100, 100104, 100195}},
        {0, {100000, 100001, 100333}, {100000, 100001, 100333}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate_hz));
        // Set before each Document, because Open reads the options when it builds the report.
        options.kml_rate_hz = c.rate_hz;
        std::vector<Epoch> epochs;
        for (const uint32_t tow : c.tows_ms) epochs.push_back(FixAt(1, tow));
        const std::string doc = Document(epochs);
        std::string kept;
        for (const std::string& p : Placemarks(doc)) {
            const size_t at = p.find("<b>TOW:</b> ");
            ASSERT_NE(at, std::string::npos);
            // 12 is the length of "<b>TOW:</b> "; the value runs up to " s" and is the TOW in
            // seconds with three decimals, so the expected list is printed the same way.
            kept += p.substr(at + 12, p.find(" s", at + 12) - at - 12) + " ";
        }
        std::string expected;
        for (const uint32_t tow : c.kept_ms) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3f ", tow / 1000.0);
            expected += buf;
        }
        EXPECT_EQ(kept, expected);
    }
}

// Neither epoch has a valid time of week, so at 1 Hz both still give placemarks.
TEST_F(KmlTest, EpochsWithoutTimeAreNeverDecimated)
{
    options.kml_rate_hz = 1;
    EXPECT_EQ(Placemarks(Document({Fix(1, 1.0, 1.0), Fix(1, 2.0, 2.0)})).size(), 2u);
}

struct StyleCase {
    const char* what;
    bool hdg_valid;
    double hdg_deg;
    bool cog_valid;
    bool sog_valid;
    double sog_mps;
    double offset_deg;
    const char* style;
};

// A valid heading picks the icon direction; without one, the course is used only when the speed is
// valid and nonzero; otherwise the Static style is used. The offset is added to the heading before
// the direction is named: 350 + 20 = 370, that is 10 degrees, gives N, and 350 - 100 = 250 gives
// WSW.
TEST_F(KmlTest, HeadingWinsOverCourseAndCourseOverStatic)
{
    const StyleCase cases[] = {
        {"moving, course 45", false, 0.0, true, true, 1.0, 0.0, "RedNE"},
        {"speed 0", false, 0.0, true, true, 0.0, 0.0, "RedStatic"},
        {"no speed", false, 0.0, true, false, 1.0, 0.0, "RedStatic"},
        {"no course", false, 0.0, false, true, 1.0, 0.0, "RedStatic"},
        {"heading 90 and course 45", true, 90.0, true, true, 1.0, 0.0, "RedE"},
        {"heading while standing", true, 180.0, false, false, 0.0, 0.0, "RedS"},
        {"heading 350 with offset 20", true, 350.0, false, false, 0.0, 20.0, "RedN"},
        {"heading 350 with offset -100", true, 350.0, false, false, 0.0, -100.0, "RedWSW"},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        options.heading_offset_deg = c.offset_deg;
        Epoch d = Fix(PositionMode::Sps, 1.0, 1.0);
        d.hdg_deg_valid = c.hdg_valid;
        d.hdg_deg = c.hdg_deg;
        d.cog_deg_valid = c.cog_valid;
        // The course is always 45 degrees, so every case that uses the course shows NE.
        d.cog_deg = 45.0;
        d.sog_mps_valid = c.sog_valid;
        d.sog_mps = c.sog_mps;
        const std::string doc = Document({d});
        ASSERT_EQ(Placemarks(doc).size(), 1u);
        EXPECT_EQ(StyleOf(Placemarks(doc)[0]), c.style);
        // The style the placemark names must also be defined in the document.
        EXPECT_NE(doc.find(std::string("<Style id=\"") + c.style + "\">"), std::string::npos);
    }
}

struct ModeCase {
    uint8_t mode;
    const char* color;
    const char* name;
};

// Codes 1 to 6 each have a colour. Codes 7, 8, 9 and the undefined 200 fall back to Unknown
// styles, which the document never defines; the balloon still names 7 and 8, while 9 and 200 both
// read Unknown.
TEST_F(KmlTest, ModesPickTheirColourAndModesWithoutColourUseUnknownStyles)
{
    const ModeCase cases[] = {
        {1, "Red", "SPS"},          {2, "Cyan", "DGPS"},           {3, "Blue", "RTK Float"},
        {4, "Green", "RTK Fixed"},  {5, "Black", "DR"},            {6, "Purple", "SBAS"},
        {7, "Unknown", "Manual"},   {8, "Unknown", "Simulator"},   {9, "Unknown", "Unknown"},
        {200, "Unknown", "Unknown"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two epochs, so that a segment exists and its line style can be checked for the same
        // colour.
        const std::string doc = Document({Fix(c.mode, 1.0, 1.0), Fix(c.mode, 2.0, 2.0)});
        const std::vector<std::string> placemarks = Placemarks(doc);
        ASSERT_EQ(placemarks.size(), 2u);
        // The second placemark is checked because the first one carries the Start name; with no
        // speed or course its style is the colour's Static one.
        EXPECT_EQ(StyleOf(placemarks[1]), std::string(c.color) + "Static");
        EXPECT_NE(placemarks[1].find(std::string("<b>Position Mode:</b> ") + c.name + "<br><br>"), std::string::npos);
        ASSERT_EQ(Segments(doc).size(), 1u);
        EXPECT_NE(Segments(doc)[0].find(std::string("<styleUrl>#") + c.color + "Line</styleUrl>"), std::string::npos);
        const bool defined = doc.find(std::string("<Style id=\"") + c.color + "Static\">") != std::string::npos;
        EXPECT_EQ(defined, std::string(c.color) != "Unknown");
    }
}

// ins_mode 1 adds " + INS" to the mode name and ins_mode 0 does not; an invalid ins_mode adds
// nothing, and DR (mode 5) never gets the suffix.
TEST_F(KmlTest, InertialAidIsShownExceptForDeadReckoning)
{
    struct Case {
        uint8_t mode;
        bool ins_valid;
        uint8_t ins;
        const char* text;
    };
    const Case cases[] = {
        {4, true, 1, "RTK Fixed + INS"},
        {5, true, 1, "DR"},
        {4, true, 0, "RTK Fixed"},
        {4, false, 1, "RTK Fixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Epoch d = Fix(c.mode, 1.0, 1.0);
        d.ins_mode_valid = c.ins_valid;
        d.ins_mode = c.ins;
        const std::string doc = Document({d});
        EXPECT_NE(doc.find(std::string("<b>Position Mode:</b> ") + c.text + "<br><br>"), std::string::npos);
    }
}

// 1000 m itself stays in metres; only longer baselines are given in km with one decimal and in
// miles: 1500 m is 1.5 km, and 1.5 / 1.609 ≈ 0.93 rounds to 0.9 mi.
TEST_F(KmlTest, BaselineInMetresUpTo1000AndInKilometresAbove)
{
    const std::pair<double, const char*> cases[] = {
        {999.99, "<b>Baseline:</b> 999.99 m<br>"},
        {1000.0, "<b>Baseline:</b> 1000.00 m<br>"},
        {1500.0, "<b>Baseline:</b> 1.5 km (0.9 mi)<br>"},
    };
    for (const auto& [length_m, text] : cases) {
        SCOPED_TRACE(text);
        Epoch d = Fix(4, 1.0, 1.0);
        d.baseline_valid = true;
        d.baseline_3d_m = length_m;
        EXPECT_NE(Document({d}).find(text), std::string::npos);
    }
}

// Values as wide as a double can print make a placemark longer than the
// writer's text buffer; it must still come out whole. (Latitude and
// longitude that wide are off the globe; the altitude is not.)
TEST_F(KmlTest, PlacemarksLongerThanTheTextBufferAreWrittenWhole)
{
    // 1e300 printed with %.2f has a 301-digit integer part, so the altitude, speeds, DOPs, errors
    // and attitude together push each placemark past 4096 bytes.
    const double huge = 1e300;
    Epoch d = Fix(1, -90.0, -180.0, huge);
    d.sog_mps_valid = d.vert_vel_mps_valid = d.pdop_valid = d.hdop_valid = true;
    d.ehpe_m_valid = d.evpe_m_valid = d.corr_age_s_valid = true;
    d.sog_mps = d.vert_vel_mps = d.pdop = d.hdop = d.ehpe_m = d.evpe_m = d.corr_age_s = huge;
    d.roll_deg_valid = d.pitch_deg_valid = d.yaw_deg_valid = true;
    d.roll_deg = d.pitch_deg = d.yaw_deg = huge;
    const std::string doc = Document({d, d});

    // The expected texts use the same formats, so their long digit strings match the writer's
    // exactly; 2048 bytes hold the longest of them.
    std::vector<char> buf(2048);
    std::snprintf(buf.data(), buf.size(), "<b>EHPE:</b> %.2f m, <b>EVPE:</b> %.2f m<br><b>Corrections Age:</b> %.1f s",
                  huge, huge, huge);
    const std::string balloon_end =
        std::string(buf.data()) + "</font></p></td></tr></table>]]></description>\r\n   </Placemark>\r\n";
    std::snprintf(buf.data(), buf.size(), "<coordinates>%.8f,%.8f,%.2f %.8f,%.8f,%.2f</coordinates>", -180.0, -90.0,
                  huge, -180.0, -90.0, huge);
    const std::string segment_coordinates = buf.data();

    const std::vector<std::string> placemarks = Placemarks(doc);
    ASSERT_EQ(placemarks.size(), 2u);
    for (const std::string& p : placemarks) {
        // Each placemark must exceed 4096 bytes and still end with the balloon's closing text,
        // proving nothing was cut off.
        EXPECT_GT(p.size(), 4096u);
        ASSERT_GE(p.size(), balloon_end.size());
        EXPECT_EQ(p.substr(p.size() - balloon_end.size()), balloon_end);
    }
    ASSERT_EQ(Segments(doc).size(), 1u);
    // The segment joins the two identical edge points, each carrying the huge altitude.
    EXPECT_NE(Segments(doc)[0].find(segment_coordinates), std::string::npos);
}

// Of six valid base positions, only the first and the last give a placemark, numbered Base 1 and
// Base 2. Each of the middle three shares at least one coordinate with the first, and the fifth
// repeats the first exactly. The invalid one adds nothing.
TEST_F(KmlTest, BaseStationNeedsEveryCoordinateToChange)
{
    options.kml_show_base = 1;
    Open();
    const BasePosition bases[] = {
        Base(4000000.0, 600000.0, 4900000.0),
        Base(4000000.0, 600001.0, 4900001.0),  // same X
        Base(4000001.0, 600000.0, 4900001.0),  // same Y
        Base(4000001.0, 600001.0, 4900000.0),  // same Z
        Base(4000000.0, 600000.0, 4900000.0),  // the same position
        Base(4000002.0, 600002.0, 4900002.0),
    };
    for (const BasePosition& b : bases) report->base_position(b);
    BasePosition invalid = Base(1.0, 2.0, 3.0);
    invalid.base_pos_valid = false;
    report->base_position(invalid);
    const std::string doc = Close();

    const std::string folder = Folder(doc, "Base Station");
    EXPECT_EQ(Count(folder, "   <Placemark>\r\n    <styleUrl>#BasePos</styleUrl><Point><coordinates>"), 2u);
    EXPECT_NE(folder.find("<b>Base 1</b><br><br>"), std::string::npos);
    EXPECT_NE(folder.find("<b>X:</b> 4000000.000 m<br><b>Y:</b> 600000.000 m<br><b>Z:</b> 4900000.000 m<br>"),
              std::string::npos);
    EXPECT_NE(folder.find("<b>Base 2</b><br><br>"), std::string::npos);
    EXPECT_NE(folder.find("<b>X:</b> 4000002.000 m<br><b>Y:</b> 600002.000 m<br><b>Z:</b> 4900002.000 m<br>"),
              std::string::npos);
}

// Two ways to get no base folder: a base position with the option off, and the option on with no
// base position at all.
TEST_F(KmlTest, NoBaseStationFolderWithoutTheOptionOrWithoutBase)
{
    options.kml_show_base = 0;
    Open();
    const BasePosition b = Base(4000000.0, 600000.0, 4900000.0);
    report->base_position(b);
    EXPECT_FALSE(HasFolder(Close(), "Base Station"));

    options.kml_show_base = 1;
    EXPECT_FALSE(HasFolder(Document({Fix(1, 1.0, 1.0)}), "Base Station"));
}

// Each Open starts the document state afresh. The second run has one epoch, so it shows one Start
// and no segment, and its base, identical to the first run's, is shown again as Base 1.
TEST_F(KmlTest, OpenStartsEveryDocumentAfresh)
{
    options.kml_show_base = 1;
    const BasePosition b = Base(4000000.0, 600000.0, 4900000.0);
    Open();
    report->base_position(b);
    const Epoch first = Fix(1, 1.0, 1.0);
    report->epoch(first);
    Close();

    Open();
    report->base_position(b);
    const Epoch second = Fix(1, 2.0, 2.0);
    report->epoch(second);
    const std::string doc = Close();
    EXPECT_EQ(Count(doc, "<name>Start</name>"), 1u);
    EXPECT_TRUE(Segments(doc).empty());
    EXPECT_NE(Folder(doc, "Base Station").find("<b>Base 1</b>"), std::string::npos);
    EXPECT_EQ(Count(doc, "#BasePos</styleUrl>"), 1u);
}

// close on a report that was never opened returns 0. After a failed open, the epoch creates no
// file and close returns a nonzero reason. After a successful run, a second close and publish must
// leave the file as it was.
TEST_F(KmlTest, OpenFailsWhenTheFileCannotBeCreatedAndCloseWritesNothing)
{
    KmlReport kml(options);
    EXPECT_EQ(kml.close(), 0);  // never opened
    // The missing subdirectory makes the file impossible to create.
    EXPECT_FALSE(kml.open(dir.file("missing/track.kml").c_str()));
    const Epoch d = Fix(1, 1.0, 1.0);
    kml.epoch(d);
    EXPECT_NE(kml.close(), 0);  // the reason stays
    EXPECT_TRUE(testsupport::list_dir(dir.path()).empty());

    Open();
    EXPECT_EQ(report->close(), 0);
    EXPECT_EQ(report->publish(), 0);
    const std::string doc = testsupport::read_file(path);
    EXPECT_EQ(report->close(), 0);
    EXPECT_EQ(report->publish(), 0);
    EXPECT_EQ(testsupport::read_file(path), doc);  // a second close adds nothing
}

// When a scratch file cannot be had (here: no descriptor left after the
// document's own), opening fails, saying so, and leaves nothing behind.
TEST_F(KmlTest, ScratchFileThatCannotBeCreatedFailsTheOpening)
{
    // The descriptor limit is lowered in a forked child, so the test process keeps its own limit;
    // exit codes from 2 upward name the step that failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every call made once before the descriptors run out: the sanitizers
        // need one for their first look at an object's type.
        KmlReport kml(options);
        // A fresh report has nothing to close and no failure text.
        if (kml.close() != 0 || !kml.failure().empty()) _exit(6);
        // dup returns the lowest free descriptor. With the limit set to next+1, exactly one more
        // descriptor can be opened, the document's own, so the scratch file then fails with
        // EMFILE.
        const int next = dup(0);
        close(next);
        const rlimit limit{static_cast<rlim_t>(next + 1), static_cast<rlim_t>(next + 1)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        if (kml.open(path.c_str())) _exit(3);
        // close returns the errno value saved from the failed open.
        if (kml.close() != EMFILE) _exit(4);
        if (kml.failure() != path + ": cannot create a scratch file: Too many open files") _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // After the failed open, the document's directory is empty: not even the document was left.
    EXPECT_TRUE(testsupport::list_dir(dir.path()).empty());
}

// Runs the test body in an empty working directory of its own, so that
// files other tests leave in theirs do not count.
class WorkingDir {
public:
    // ok_ records whether entering the directory worked; only then does the destructor return to
    // the directory saved before it.
    explicit WorkingDir(const std::string& path) : previous_(CurrentDir()) { ok_ = chdir(path.c_str()) == 0; }
    ~WorkingDir()
    {
        if (ok_) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
    }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// The scratch files live in the document's directory without a name: while
// the document is built that directory holds only its unfinished file, and
// nothing at all goes elsewhere.
TEST_F(KmlTest, ScratchFilesLeaveNoName)
{
    // A fresh, empty working directory: any scratch file created under a relative name would show
    // up here.
    TempDir cwd;
    const WorkingDir in_cwd(cwd.path());
    ASSERT_TRUE(in_cwd.ok());
    options.kml_show_base = 1;
    Open();
    const Epoch a = Fix(1, 1.0, 1.0), b = Fix(1, 2.0, 2.0);
    report->epoch(a);
    report->epoch(b);
    const BasePosition base = Base(4000000.0, 600000.0, 4900000.0);
    report->base_position(base);
    EXPECT_TRUE(testsupport::list_dir(cwd.path()).empty());  // while the document is built
    const std::vector<std::string> building = testsupport::list_dir(dir.path());
    ASSERT_EQ(building.size(), 1u);
    // While the document is built, the only entry in its directory is the hidden unfinished file:
    // a dot, the document's name, then the unfinished tag.
    EXPECT_EQ(building[0].rfind(".track.kml.navdigest-unfinished-", 0), 0u) << building[0];
    const std::string doc = Close();
    EXPECT_TRUE(testsupport::list_dir(cwd.path()).empty());
    // After Close the unfinished file has become track.kml, and nothing else remains.
    EXPECT_EQ(testsupport::list_dir(dir.path()), std::vector<std::string>{"track.kml"});
    EXPECT_EQ(Segments(doc).size(), 1u);
    EXPECT_NE(Folder(doc, "Base Station").find("<b>Base 1</b>"), std::string::npos);
}

// A document description is written only when both product and firmware are non-empty; an empty
// serial, date or frequency is shown as n/a. The description stands last, right before
// </Document>.
TEST_F(KmlTest, DescriptionNeedsProductAndFirmwareAndShowsNaForTheRest)
{
    struct Case {
        const char* product;
        const char* firmware;
        const char* serial;
        const char* date;
        const char* freq;
        const char* description;  // null: none
    };
    const Case cases[] = {
        {"", "", "", "", "", nullptr},
        {"QR-1", "", "S1", "2024", "10", nullptr},
        {"", "v2.1", "S1", "2024", "10", nullptr},
        {"QR-1", "v2.1", "", "", "",
         " <description><![CDATA[Product: <b>QR-1</b><br>Firmware: <b>v2.1</b><br>Serial Number: <b>n/a</b><br>"
         "Firmware Date: <b>n/a</b><br>Solution Frequency: <b>n/a Hz</b><br>]]></description>\r\n"},
        {"QR-1", "v2.1", "1234-5", "2024-03-01 12:00", "10",
         " <description><![CDATA[Product: <b>QR-1</b><br>Firmware: <b>v2.1</b><br>Serial Number: <b>1234-5</b><br>"
         "Firmware Date: <b>2024-03-01 12:00</b><br>Solution Frequency: <b>10 Hz</b><br>]]></description>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + "/" + c.firmware);
        // reset gives each case a new assembler, so settings from the previous case do not carry
        // over.
        receiver.reset();
        Setting("system_info", "product_id", c.product);
        Setting("system_info", "firmware_version", c.firmware);
        Setting("system_info", "serial_number", c.serial);
        Setting("system_info", "firmware_build_date", c.date);
        Setting("solution", "soln_freq", c.freq);
        const std::string doc = Document({Fix(1, 1.0, 1.0)});
        if (!c.description) {
            // The CRLF and single space pick out the document-level description, not the more
            // deeply indented placemark balloon descriptions.
            EXPECT_EQ(doc.find("\r\n <description>"), std::string::npos);
            continue;
        }
        const std::string tail = std::string(c.description) + " </Document>\r\n</kml>\r\n";
        ASSERT_GE(doc.size(), tail.size());
        EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
    }
}

// Receiver texts come from the log: in the balloon HTML they are text, never
// markup, and they cannot end the CDATA section they stand in.
TEST_F(KmlTest, ReceiverTextsAreEscapedInTheBalloonHtml)
{
    // Markup in receiver texts must come out with <, >, & and " escaped as entities, and "]]>"
    // must not survive as written.
    Setting("system_info", "product_id", "<script>alert(1)</script>");
    Setting("system_info", "firmware_version", "<img src=x onerror=\"alert('x')\">");
    Setting("system_info", "serial_number", "A]]>B & C");
    Setting("system_info", "firmware_build_date", "x\x01y\xC3\xA9\xFF");
    const std::string doc = Document({Fix(1, 1.0, 1.0)});
    EXPECT_NE(doc.find("Product: <b>&lt;script&gt;alert(1)&lt;/script&gt;</b><br>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Firmware: <b>&lt;img src=x onerror=&quot;alert('x')&quot;&gt;</b><br>"), std::string::npos);
    EXPECT_NE(doc.find("Serial Number: <b>A]]&gt;B &amp; C</b><br>"), std::string::npos);
    // A control byte and a byte that is no UTF-8 become '?'; UTF-8 stays.
    EXPECT_NE(doc.find("Firmware Date: <b>x?y\xC3\xA9?</b><br>"), std::string::npos);
    EXPECT_EQ(doc.find("<script"), std::string::npos);
    EXPECT_EQ(doc.find("<img"), std::string::npos);
    // Every CDATA section is closed exactly once, so the "]]>" in the serial number did not end
    // one early.
    EXPECT_EQ(Count(doc, "]]>"), Count(doc, "<![CDATA["));
}

// Feature counts per layer as GDAL's KML reader sees the document.
std::string OgrSummary(const std::string& path)
{
    // -ro opens read-only, -al lists all layers and -so prints only summaries; the path is
    // single-quoted for the shell, and the command runs from /.
    const testsupport::RunResult r = testsupport::run_command("ogrinfo -ro -al -so '" + path + "'", "/");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string summary;
    for (const std::string& line : testsupport::split_lines(r.output, "\n")) {
        // 12 and 15 are the lengths of the two prefixes; the result reads name=count; for each
        // layer, in the reader's order.
        if (line.rfind("Layer name: ", 0) == 0) summary += line.substr(12) + "=";
        if (line.rfind("Feature Count: ", 0) == 0) summary += line.substr(15) + ";";
    }
    return summary;
}

// Four epochs of modes 1 to 4 give four points and three segments, and two bases differing in
// every coordinate give two placemarks. The product and firmware texts carry "]]>" and a control
// byte, which the escaping must handle for the file to stay readable.
TEST_F(KmlTest, GdalReadsEveryPlacemark)
{
    if (testsupport::run_command("command -v ogrinfo", "/").status != 0) {
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed; the document is not checked by a KML reader";
    }
    Setting("system_info", "product_id", "QR]]>1");
    Setting("system_info", "firmware_version", "v1\x02");
    options.kml_show_base = 1;
    Open();
    for (int i = 0; i < 4; ++i) {
        Epoch d = Fix(static_cast<uint8_t>(1 + i), 47.0 + i * 0.001, 8.0, 400.0);
        d.utc_date_valid = true;
        d.utc_year = 2024;
        report->epoch(d);
    }
    const BasePosition b1 = Base(4300000.0, 600000.0, 4600000.0);
    const BasePosition b2 = Base(4300001.0, 600001.0, 4600001.0);
    report->base_position(b1);
    report->base_position(b2);
    Close();
    EXPECT_EQ(OgrSummary(path), "GNSS Position=4;GNSS Track=3;Base Station=2;");
}

// Byte for byte against a document checked line by line: three kept epochs
// (one dropped by the 10 Hz rate), a heading offset, one base position and
// the receiver description, with the viewer's own icons.
TEST_F(KmlTest, WholeDocument)
{
    Setting("system_info", "product_id", "QR-7 Rover");
    Setting("system_info", "firmware_version", "v4.2.1");
    Setting("system_info", "serial_number", "0042-1337");
    Setting("solution", "soln_freq", "10");
    options.kml_rate_hz = 10;
    options.heading_offset_deg = 10.0;
    options.kml_show_base = 1;
    options.kml_viewer_icons = 1;
    Open();

    // TOW 345600000 lies on the 100 ms grid of 10 Hz, so e1 is kept.
    Epoch e1 = Fix(PositionMode::Sps, 47.3977419, 8.5455938, 475.1234);
    e1.gps_week_valid = true;
    e1.gps_week = 2300;
    e1.gps_tow_ms_valid = true;
    e1.gps_tow_ms = 345600000;
    e1.utc_date_valid = true;
    e1.utc_year = 2024;
    e1.utc_month = 2;
    e1.utc_day = 4;
    e1.utc_time_valid = true;
    e1.utc_hour = 23;
    e1.utc_min = 59;
    e1.utc_sec = 42.9999;
    e1.svs_tracked_valid = true;
    e1.svs_tracked = 14;
    e1.svs_glo_g1 = 5;
    e1.svs_sbas = 1;
    e1.svs_used_valid = true;
    e1.svs_used = 12;
    e1.pdop_valid = true;
    e1.pdop = 1.84;
    e1.hdop_valid = true;
    e1.hdop = 0.96;
    e1.ehpe_m_valid = true;
    e1.ehpe_m = 1.234;
    report->epoch(e1);

    const BasePosition base = Base(4277076.942, 643121.355, 4672596.490);
    report->base_position(base);

    // TOW 345600050 is 50 ms off the grid, so the rate drops this epoch.
    Epoch dropped = Fix(PositionMode::Sps, 47.5, 8.6, 480.0);
    dropped.gps_tow_ms_valid = true;
    dropped.gps_tow_ms = 345600050;
    report->epoch(dropped);

    Epoch e2 = Fix(PositionMode::RtkFixed, 47.3977512, 8.5456101, 475.2);
    e2.gps_tow_ms_valid = true;
    // 4 ms after a grid point, inside the window, so e2 is kept.
    e2.gps_tow_ms = 345600104;
    e2.ins_mode_valid = true;
    e2.ins_mode = 1;
    e2.sog_mps_valid = true;
    e2.sog_mps = 1.5;
    e2.cog_deg_valid = true;
    e2.cog_deg = 359.97;
    e2.hdg_deg_valid = true;
    e2.hdg_deg = 355.0;
    e2.vert_vel_mps_valid = true;
    e2.vert_vel_mps = -0.126;
    e2.roll_deg_valid = e2.pitch_deg_valid = e2.yaw_deg_valid = true;
    e2.roll_deg = 1.26;
    e2.pitch_deg = -2.5;
    e2.yaw_deg = 4.0;
    e2.svs_tracked_valid = true;
    e2.svs_tracked = 20;
    e2.svs_gps_l1 = 8;
    e2.svs_gal_e2 = 4;
    e2.svs_bds_b1 = 6;
    e2.evpe_m_valid = true;
    e2.evpe_m = 0.05;
    e2.baseline_valid = true;
    e2.baseline_3d_m = 1234.5;
    e2.corr_age_s_valid = true;
    e2.corr_age_s = 1.0;
    report->epoch(e2);

    // e3 has no time of week, so the rate never drops it.
    Epoch e3 = Fix(PositionMode::Dr, -33.8688197, -151.2092955, 12.5);
    e3.alt_ellips_m_valid = false;  // the point shows 0, the segment the stored value
    e3.ins_mode_valid = true;
    e3.ins_mode = 1;
    e3.sog_mps_valid = true;
    e3.sog_mps = 2.0;
    e3.cog_deg_valid = true;
    e3.cog_deg = 100.0;
    e3.baseline_valid = true;
    e3.baseline_3d_m = 12.3456;
    report->epoch(e3);

    const std::string doc = Close();
    const std::string expected = testsupport::read_file(testsupport::source_dir() + "/tests/data/kml_document.kml");
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> lines = testsupport::split_lines(doc);
    const std::vector<std::string> expected_lines = testsupport::split_lines(expected);
    // The line-by-line pass makes a failure name the first differing line; the byte comparison at
    // the end catches anything the split does not show.
    for (size_t i = 0; i < std::min(lines.size(), expected_lines.size()); ++i) {
        ASSERT_EQ(lines[i], expected_lines[i]) << "line " << i + 1;
    }
    EXPECT_EQ(lines.size(), expected_lines.size());
    EXPECT_TRUE(doc == expected);
}

// The viewer icon option switches to the viewer's own icon URLs. By default, every href must come
// from one base directory that differs from those and has no trailing slash.
TEST_F(KmlTest, IconsComeFromOneBaseForEachIconSet)
{
    const std::string viewer_doc = [&] {
        options.kml_viewer_icons = 1;
        return Document({});
    }();
    EXPECT_NE(viewer_doc.find("<href>https://earth.google.com/images/kml-icons/track-directional/track-none.png</href>"),
              std::string::npos);
    EXPECT_NE(viewer_doc.find("<href>https://earth.google.com/images/kml-icons/track-directional/track-15.png</href>"),
              std::string::npos);
    EXPECT_NE(viewer_doc.find("<href>https://maps.google.com/mapfiles/kml/shapes/target.png</href>"),
              std::string::npos);

    options.kml_viewer_icons = 0;
    const std::string doc = Document({});
    std::string base;
    size_t hrefs = 0;
    for (size_t at = doc.find("<href>"); at != std::string::npos; at = doc.find("<href>", at + 1)) {
        const size_t end = doc.find("</href>", at);
        const std::string url = doc.substr(at + 6, end - at - 6);
        const std::string dir_part = url.substr(0, url.rfind('/'));
        const std::string file = url.substr(url.rfind('/') + 1);
        if (base.empty()) base = dir_part;
        EXPECT_EQ(dir_part, base);
        EXPECT_TRUE(file == "track-none.png" || file == "target.png" || file.rfind("track-", 0) == 0) << file;
        ++hrefs;
    }
    // 6 × 17 + 1 = 103, where 17 matches the sixteen track-N icons plus track-none that the icon
    // test lists, and 1 is target.png.
    EXPECT_EQ(hrefs, 6u * 17u + 1u);
    EXPECT_NE(base.find("://"), std::string::npos);
    EXPECT_EQ(viewer_doc.find(base), std::string::npos);  // not one of the viewer's sets
    EXPECT_NE(base.back(), '/');
}

// Bitwise reflected CRC-32 with an all-ones start and a final inversion, the check that PNG chunks
// carry; it handles one bit per inner step.
uint32_t Crc32(const uint8_t* data, size_t len)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// PNG stores chunk lengths and image sizes as big-endian 32-bit values.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Runs kmlicons into a temporary directory and requires its eighteen files to match icons/ in the
// source tree byte for byte, then checks the PNG framing of each committed file.
TEST(KmlIcons, CommittedIconsAreWhatTheToolDrawsAndArePngs)
{
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back("track-" + std::to_string(i) + ".png");
    names.push_back("track-none.png");
    names.push_back("target.png");

    TempDir out;
    const testsupport::RunResult r =
        testsupport::run_command(std::string("'").append(testsupport::tool_path("kmlicons")).append("' '").append(out.path()).append("'"), out.path());
    ASSERT_EQ(r.status, 0) << "kmlicons failed (is the kmlicons target built?): " << r.output;
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(testsupport::list_dir(out.path()), sorted);
    EXPECT_EQ(testsupport::list_dir(testsupport::source_dir() + "/icons"), sorted);

    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> drawn = testsupport::read_bytes(out.file(name));
        const std::vector<uint8_t> committed = testsupport::read_bytes(testsupport::source_dir() + "/icons/" + name);
        EXPECT_TRUE(drawn == committed) << "icons/" << name << " differs from what kmlicons draws";

        // The minimum size is 8 signature bytes, a 25-byte IHDR chunk (length, type, 13 data
        // bytes, CRC) and the 12-byte IEND chunk.
        ASSERT_GE(committed.size(), 8u + 25u + 12u);
        EXPECT_EQ(std::memcmp(committed.data(), signature, 8), 0);
        EXPECT_EQ(Be32(committed, 8), 13u);
        EXPECT_EQ(std::memcmp(&committed[12], "IHDR", 4), 0);
        EXPECT_EQ(Be32(committed, 16), 32u);  // width
        EXPECT_EQ(Be32(committed, 20), 32u);  // height
        EXPECT_EQ(committed[24], 8);          // bits per sample
        EXPECT_EQ(committed[25], 6);          // RGBA
        EXPECT_EQ(committed[28], 0);          // not interlaced
        // The IHDR CRC at offset 29 covers the chunk type and data: 4 + 13 = 17 bytes starting at
        // offset 12.
        EXPECT_EQ(Be32(committed, 29), Crc32(&committed[12], 17));
        // The file must end with the empty IEND chunk: zero length, the type, then its CRC.
        const std::vector<uint8_t> iend(committed.end() - 12, committed.end());
        EXPECT_EQ(iend, (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    }
}

}  // namespace
