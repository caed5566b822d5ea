// Statistics writer: opening, closing and the figures gathered per epoch, as
// the report shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/stats_support.h"
#include "util/gnss_signals.h"
#include "support/support.h"
#include "writers/stats.h"

using namespace navdigest;

namespace {

using testsupport::report_has_line;
using testsupport::report_line;
using testsupport::report_section;
using testsupport::stats_epoch;
using testsupport::stats_options;
using testsupport::stats_report;
using testsupport::StatsReport;
using testsupport::TempDir;
using testsupport::with_position;
using testsupport::with_tracked;

// This is the mean Earth radius in metres. The expected distances multiply it by angles in
// radians, one flat step at a time.
constexpr double earth_radius_m = 6371008.8;

// Formats the expected distance line: metres, kilometres as metres/1000 and miles as
// metres/1609.34, each to one decimal. A 0.001° step on the equator is 6371008.8 × 0.001 × π/180 ≈
// 111.195 m, which gives "111.2 m (0.1 km, 0.1 mi)".
std::string DistanceLine(double metres)
{
    char line[128];
    std::snprintf(line, sizeof line, "Distance Traveled:  %.1f m (%.1f km, %.1f mi)", metres, metres / 1000.0,
                  metres / 1609.34);
    return line;
}

double Radians(double deg) { return deg * M_PI / 180.0; }

// The Min, Max and Avg rows of the tracked-satellite section, or none.
std::vector<std::string> TrackedRows(const std::vector<std::string>& lines)
{
    // The section starts with its header and a column-heading line; only the rows after those two
    // are returned.
    const std::vector<std::string> section = report_section(
        lines, "Satellites Tracked:       GPS            GLONASS          Galileo          BeiDou          SBAS");
    // With fewer than two lines there are no rows, and begin() + 2 would run past the end.
    if (section.size() < 2) {
        return {};
    }
    return std::vector<std::string>(section.begin() + 2, section.end());
}

class StatsAccumulation : public ::testing::Test {
protected:
    // Each test starts from reset support inputs before it builds its report.
    void SetUp() override { testsupport::stats_reset_inputs(); }

    // Writes the given epochs to a report in this test's temporary directory with the shared
    // options, and returns its lines and constellation mask.
    StatsReport Report(const std::vector<Epoch>& epochs) { return stats_report(dir_, stats_options(), epochs); }

    TempDir dir_;
};

TEST(StatsLifecycle, CloseWithoutOpenFileIsHarmless)
{
    StatisticsReport report(stats_options());
    // With no file open, close and publish both return 0.
    EXPECT_EQ(report.close(), 0);
    EXPECT_EQ(report.publish(), 0);
}

TEST(StatsLifecycle, OpenFailsWhenFileCannotBeCreated)
{
    TempDir dir;
    StatisticsReport report(stats_options());
    EXPECT_FALSE(report.open(dir.file("missing/x-stats.txt").c_str()));
    EXPECT_NE(report.close(), 0);  // the reason stays
    // No file, finished or unfinished, is left in the directory.
    EXPECT_TRUE(testsupport::list_dir(dir.path()).empty());
}

TEST(StatsLifecycle, OpenCreatesFileAndPublishPutsItInPlace)
{
    TempDir dir;
    StatisticsReport report(stats_options());
    ASSERT_TRUE(report.open(dir.file("x-stats.txt").c_str()));
    // open creates a file at once but under another name: the directory has one entry while
    // x-stats.txt does not exist yet.
    EXPECT_EQ(testsupport::list_dir(dir.path()).size(), 1u);
    EXPECT_FALSE(testsupport::file_exists(dir.file("x-stats.txt")));
    EXPECT_EQ(report.close(), 0);
    EXPECT_EQ(report.publish(), 0);
    // publish gives the file its final name. The second close and publish then do nothing and
    // still return 0.
    EXPECT_EQ(testsupport::list_dir(dir.path()), std::vector<std::string>{"x-stats.txt"});
    EXPECT_EQ(report.close(), 0);
    EXPECT_EQ(report.publish(), 0);
    EXPECT_EQ(testsupport::read_file(dir.file("x-stats.txt")), "");  // never finished: no report text
}

TEST_F(StatsAccumulation, EpochsWithoutTowCountOnlyBeforeTheFirstTow)
{
    // stats_epoch(-1) makes an epoch without a TOW; any other argument is the TOW in milliseconds,
    // as the 1.000 s start shows.
    std::vector<Epoch> epochs = {stats_epoch(-1), stats_epoch(-1), stats_epoch(1000), stats_epoch(-1),
                                       stats_epoch(2000), stats_epoch(-1)};
    for (Epoch& epoch : epochs) {
        with_position(epoch, PositionMode::Sps);
    }
    const StatsReport report = Report(epochs);

    // Only the two epochs ahead of the first TOW count here. The TOW-less epochs after 1000 and
    // after 2000 do not.
    EXPECT_EQ(report_line(report.lines, "Messages Before Valid TOW:"), "Messages Before Valid TOW: 2");
    EXPECT_EQ(report_line(report.lines, "  Start:"), "  Start:                 1.000 s");
    EXPECT_EQ(report_line(report.lines, "  End:"), "  End:                   2.000 s");
    // 1 s of TOW plus 2 epochs at 10 Hz; 13 epochs expected, all 6 counted.
    EXPECT_EQ(report_line(report.lines, "Duration:"), "Duration:           1.200 s");
    // Six of the 13 expected epochs is 46.15 %.
    EXPECT_EQ(report_line(report.lines, "  Position:"), "  Position:          6  ( 46.15 %)");
}

TEST_F(StatsAccumulation, InputWithoutAnyTowHasNoSpan)
{
    const StatsReport report = Report({stats_epoch(-1), stats_epoch(-1), stats_epoch(-1)});

    // Without any TOW the start, end and duration are all zero. The message count and data rate
    // lines are left out.
    EXPECT_EQ(report_line(report.lines, "  Start:"), "  Start:                 0.000 s");
    EXPECT_EQ(report_line(report.lines, "  End:"), "  End:                   0.000 s");
    EXPECT_EQ(report_line(report.lines, "Duration:"), "Duration:           0.000 s");
    EXPECT_FALSE(report_has_line(report.lines, "Messages Count:"));
    EXPECT_FALSE(report_has_line(report.lines, "Average Data Rate:"));
}

TEST_F(StatsAccumulation, NoFixCountsThePositionButNothingElse)
{
    Epoch first = stats_epoch(0);
    // with_tracked takes ten counts, two per constellation in the header's order GPS, GLONASS,
    // Galileo, BeiDou, SBAS. Here GPS has 5 and 4, and GLONASS has 0 and 1.
    with_tracked(with_position(first, PositionMode::Sps, 0.0, 0.0), {5, 4, 0, 1, 0, 0, 0, 0, 0, 0});
    first.svs_used_valid = true;
    first.svs_used = 4;
    Epoch no_fix = stats_epoch(100);
    // The no-fix epoch carries a far position and 30 satellites everywhere. Any use of them would
    // show up in the distance or in the Max rows.
    with_tracked(with_position(no_fix, PositionMode::NoFix, 10.0, 10.0), {30, 30, 30, 30, 30, 30, 30, 30, 30, 30});
    no_fix.svs_used_valid = true;
    no_fix.svs_used = 30;
    Epoch last = stats_epoch(200);
    with_tracked(with_position(last, PositionMode::Sps, 0.0, 0.001), {5, 4, 0, 1, 0, 0, 0, 0, 0, 0});
    last.svs_used_valid = true;
    last.svs_used = 4;

    const StatsReport report = Report({first, no_fix, last});

    // One straight step from the first fix to the last; the no-fix epoch is bridged.
    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"), DistanceLine(earth_radius_m * Radians(0.001)));
    // The no-fix epoch still counts as a position message (3 of 3), but only 2 of the 3 epochs
    // count as fixes, which is 66.67 %.
    EXPECT_EQ(report_line(report.lines, "  Position:"), "  Position:          3  (100.00 %)");
    EXPECT_EQ(report_line(report.lines, "    All Fixes:"), "    All Fixes:       2  ( 66.67 %)");
    EXPECT_EQ(TrackedRows(report.lines),
              (std::vector<std::string>{
                  "   Min:       5         4      0         1      0         0      0         0      0         0",
                  "   Max:       5         4      0         1      0         0      0         0      0         0",
                  "   Avg:       5.0       4.0    0.0       1.0    0.0       0.0    0.0       0.0    0.0       0.0"}));
    EXPECT_EQ(report_section(report.lines, "Satellites in Use:"),
              (std::vector<std::string>{"Satellites in Use:", "             All", "   Min:       4", "   Max:       4",
                                        "   Avg:       4.0"}));
    // The mask holds only the constellations with a nonzero tracked sample, here GPS and GLONASS.
    EXPECT_EQ(report.constellation_mask, system_bit(GnssSystem::Gps) | system_bit(GnssSystem::Glonass));
}

TEST_F(StatsAccumulation, ModeAboveNineCountsLikeAFixWithoutModeRow)
{
    Epoch first = stats_epoch(0);
    with_position(first, PositionMode::RtkFixed, 0.0, 0.0);
    Epoch odd = stats_epoch(100);
    // A mode value of 10 is cast in directly, past the named modes.
    with_tracked(with_position(odd, static_cast<PositionMode>(10), 0.001, 0.0), {7, 7, 0, 0, 0, 0, 0, 0, 0, 0});

    const StatsReport report = Report({first, odd});

    // The mode-10 epoch still ends a distance step of 0.001° from the RTK fixed point.
    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"), DistanceLine(earth_radius_m * Radians(0.001)));
    EXPECT_EQ(report_line(report.lines, "  Position:"), "  Position:          2  (100.00 %)");
    EXPECT_EQ(report_line(report.lines, "    All Fixes:"), "    All Fixes:       1  ( 50.00 %)");
    // In the mode breakdown one epoch is a fix and one sits in the no-fix row. No Unknown row
    // appears for the odd value, yet its tracked counts are averaged below.
    EXPECT_EQ(report_line(report.lines, "       No fix:"), "       No fix:       1  ( 50.00 %)");
    EXPECT_FALSE(report_has_line(report.lines, "      Unknown:"));
    ASSERT_EQ(TrackedRows(report.lines).size(), 3u);
    EXPECT_EQ(TrackedRows(report.lines)[2],
              "   Avg:       7.0       7.0    0.0       0.0    0.0       0.0    0.0       0.0    0.0       0.0");
}

TEST_F(StatsAccumulation, DistanceUsesTheCosineOfThePreviousLatitude)
{
    Epoch from = stats_epoch(0);
    with_position(from, PositionMode::Sps, 0.0, 0.0);
    Epoch to = stats_epoch(1000);
    with_position(to, PositionMode::Sps, 60.0, 1.0);

    const StatsReport report = Report({from, to});

    // The previous latitude is 0, so the longitude step is not shortened.
    const double with_previous = earth_radius_m * std::hypot(Radians(60.0), Radians(1.0));
    // With the new latitude, cos 60° = 0.5 would halve the longitude step. The assert makes sure
    // the two results differ at one decimal, so the check below can tell them apart.
    const double with_new = earth_radius_m * std::hypot(Radians(60.0), Radians(1.0) * 0.5);
    ASSERT_NE(DistanceLine(with_previous), DistanceLine(with_new));
    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"), DistanceLine(with_previous));
}

TEST_F(StatsAccumulation, DistanceAddsUpConsecutiveSteps)
{
    std::vector<Epoch> epochs;
    for (int i = 0; i < 4; ++i) {
        Epoch epoch = stats_epoch(i * 100);
        // Four points 0.001° apart along the equator make three equal steps, 3 × 111.195 m.
        epochs.push_back(with_position(epoch, PositionMode::Dgps, 0.0, 0.001 * i));
    }
    const StatsReport report = Report(epochs);
    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"), DistanceLine(3 * earth_radius_m * Radians(0.001)));
}

// A position off the globe or no number at all adds no distance and is no
// step's start; the next usable position joins the last usable one. Its
// satellites still count.
TEST_F(StatsAccumulation, PositionsOffTheGlobeAddNoDistance)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // The bad positions are NaN in either coordinate, an infinity in either, a latitude past 90°
    // and a longitude past 180°.
    const double bad[][2] = {{nan, 0.0}, {0.0, nan}, {inf, 0.0}, {0.0, -inf}, {90.5, 0.0}, {0.0, 180.5}};
    std::vector<Epoch> epochs;
    Epoch first = stats_epoch(0);
    epochs.push_back(with_position(first, PositionMode::Sps, 0.0, 0.0));
    for (const auto& position : bad) {
        // The TOWs are 100 ms apart, so this run is at 10 Hz.
        Epoch epoch = stats_epoch(100 * static_cast<int64_t>(epochs.size()));
        with_tracked(with_position(epoch, PositionMode::Sps, position[0], position[1]), {9, 9, 0, 0, 0, 0, 0, 0, 0, 0});
        epochs.push_back(epoch);
    }
    Epoch last = stats_epoch(1000);
    epochs.push_back(with_position(last, PositionMode::Sps, 0.0, 0.001));
    // The edges of the globe are on it.
    Epoch pole = stats_epoch(1100);
    // The pole at exactly 90° is accepted, so going from (0, 0.001) to the pole and back adds 90°
    // twice.
    epochs.push_back(with_position(pole, PositionMode::Sps, 90.0, 0.001));
    Epoch back = stats_epoch(1200);
    epochs.push_back(with_position(back, PositionMode::Sps, 0.0, 0.001));

    const StatsReport report = Report(epochs);

    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"),
              DistanceLine(earth_radius_m * (Radians(0.001) + 2 * Radians(90.0))));
    // All ten epochs count as positions. TOW 0 to 1200 at 10 Hz expects 13 epochs, so 10 of 13 is
    // 76.92 %.
    EXPECT_EQ(report_line(report.lines, "  Position:"), "  Position:         10  ( 76.92 %)");
    ASSERT_EQ(TrackedRows(report.lines).size(), 3u);
    // The Max of 9 comes from the rejected positions, whose satellites still count.
    EXPECT_EQ(TrackedRows(report.lines)[1],
              "   Max:       9         9      0         0      0         0      0         0      0         0");
}

// An infinite speed is a speed message, but no extreme.
TEST_F(StatsAccumulation, InfiniteSpeedIsNoExtreme)
{
    std::vector<Epoch> epochs;
    for (const double sog : {2.0, HUGE_VAL, 5.0}) {
        Epoch epoch = stats_epoch(100 * static_cast<int64_t>(epochs.size()));
        epoch.sog_mps_valid = true;
        epoch.sog_mps = sog;
        epochs.push_back(epoch);
    }
    const StatsReport report = Report(epochs);
    // The infinite speed still counts as a speed message, 3 of 3.
    EXPECT_EQ(report_line(report.lines, "  Speed:"), "  Speed:             3  (100.00 %)");
    EXPECT_EQ(report_section(report.lines, "SOG:"),
              (std::vector<std::string>{"SOG:", "   Min:   2.00 m/s (  7.20 km/h,   4.47 mph)",
                                        "   Max:   5.00 m/s ( 18.00 km/h,  11.18 mph)"}));

    Epoch only = stats_epoch(0);
    only.sog_mps_valid = true;
    only.sog_mps = HUGE_VAL;
    // When the only speed is infinite there is no extreme at all, and the SOG section is left out.
    EXPECT_FALSE(report_has_line(Report({only, stats_epoch(100)}).lines, "SOG:"));
}

TEST_F(StatsAccumulation, SatelliteSectionsNeedSamplesFromFixes)
{
    Epoch a = stats_epoch(0);
    with_position(a, PositionMode::Sps);
    Epoch b = stats_epoch(100);
    with_position(b, PositionMode::Sps);
    // Tracking without a position is not sampled.
    Epoch c = stats_epoch(200);
    // Epoch c has tracked and used counts but no position.
    with_tracked(c, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    c.svs_used_valid = true;
    c.svs_used = 9;

    const StatsReport report = Report({a, b, c});

    ASSERT_TRUE(report_has_line(report.lines, "Position Mode:"));
    EXPECT_FALSE(report_has_line(report.lines, "Satellites Tracked:"));
    EXPECT_TRUE(TrackedRows(report.lines).empty());
    EXPECT_FALSE(report_has_line(report.lines, "Satellites in Use:"));
    // No sample was taken, so no constellation enters the mask.
    EXPECT_EQ(report.constellation_mask, 0u);
}

TEST_F(StatsAccumulation, SpeedOfZeroIsBothMinimumAndMaximum)
{
    Epoch a = stats_epoch(0);
    Epoch b = stats_epoch(100);
    b.sog_mps_valid = true;
    b.sog_mps = 0.0;

    const StatsReport report = Report({a, b});

    // One speed message in two epochs is 50 %.
    EXPECT_EQ(report_line(report.lines, "  Speed:"), "  Speed:             1  ( 50.00 %)");
    // A zero speed is a real value, so both extremes become 0.00.
    EXPECT_EQ(report_section(report.lines, "SOG:"),
              (std::vector<std::string>{"SOG:", "   Min:   0.00 m/s (  0.00 km/h,   0.00 mph)",
                                        "   Max:   0.00 m/s (  0.00 km/h,   0.00 mph)"}));
}

TEST_F(StatsAccumulation, SpeedExtremes)
{
    std::vector<Epoch> epochs;
    for (const double sog : {3.0, 12.5, 0.25, 7.0}) {
        Epoch epoch = stats_epoch(static_cast<int64_t>(epochs.size()) * 100);
        epoch.sog_mps_valid = true;
        epoch.sog_mps = sog;
        epochs.push_back(epoch);
    }
    const StatsReport report = Report(epochs);
    EXPECT_EQ(report_section(report.lines, "SOG:"),
              (std::vector<std::string>{"SOG:", "   Min:   0.25 m/s (  0.90 km/h,   0.56 mph)",
                                        "   Max:  12.50 m/s ( 45.00 km/h,  27.96 mph)"}));
}

TEST_F(StatsAccumulation, NoSpeedNoSection)
{
    const StatsReport report = Report({stats_epoch(0), stats_epoch(100)});
    // With no speed the count line still appears at 0 and 0.00 %, but the section does not.
    EXPECT_EQ(report_line(report.lines, "  Speed:"), "  Speed:             0  (  0.00 %)");
    EXPECT_FALSE(report_has_line(report.lines, "SOG:"));
}

TEST_F(StatsAccumulation, OnlyInsModeOneCountsAsUsed)
{
    std::vector<Epoch> epochs;
    // Of modes 0, 2, 3 and 1, only the fourth epoch's mode 1 counts.
    for (const uint8_t mode : {0, 2, 3, 1}) {
        Epoch epoch = stats_epoch(static_cast<int64_t>(epochs.size()) * 100);
        epoch.ins_mode_valid = true;
        epoch.ins_mode = mode;
        epochs.push_back(epoch);
    }
    Epoch flag_cleared = stats_epoch(400);
    // Mode 1 with its validity flag left false does not count, so 1 of 5 epochs gives 20 %.
    flag_cleared.ins_mode = 1;
    epochs.push_back(flag_cleared);

    StatsReport report = Report(epochs);
    EXPECT_EQ(report_section(report.lines, "INS Mode:"),
              (std::vector<std::string>{"INS Mode:", "         Used:       1  ( 20.00 %)"}));

    // epochs[3] is the mode-1 epoch. Setting it to 0 leaves no used epoch, and the section
    // disappears.
    epochs[3].ins_mode = 0;
    report = Report(epochs);
    EXPECT_FALSE(report_has_line(report.lines, "INS Mode:"));
}

TEST_F(StatsAccumulation, HeadingModeAboveNineCountsOnlyAsHeading)
{
    Epoch a = stats_epoch(0);
    a.hdg_mode_valid = true;
    // Mode 12 is cast directly into the heading mode.
    a.hdg_mode = static_cast<PositionMode>(12);
    const StatsReport report = Report({a, stats_epoch(100)});

    // The heading message counts, 1 of 2, but no Heading Mode section appears for this value.
    EXPECT_EQ(report_line(report.lines, "  Heading:"), "  Heading:           1  ( 50.00 %)");
    EXPECT_FALSE(report_has_line(report.lines, "Heading Mode:"));
}

TEST_F(StatsAccumulation, EachOpenStartsAfresh)
{
    Epoch a = stats_epoch(5000);
    with_tracked(with_position(a, PositionMode::Sps, 1.0, 1.0), {8, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    a.sog_mps_valid = true;
    a.sog_mps = 4.0;
    Epoch b = stats_epoch(6000);
    with_position(b, PositionMode::Sps, 1.0, 2.0);
    // A first report covers an epoch before the first TOW, a span, a distance, a speed and tracked
    // satellites; its result is thrown away.
    Report({stats_epoch(-1), a, b});

    // The second report, built from one epoch at TOW 0, must show none of the first one's figures.
    const StatsReport report = Report({stats_epoch(0)});
    EXPECT_EQ(report_line(report.lines, "  Start:"), "  Start:                 0.000 s");
    EXPECT_EQ(report_line(report.lines, "Distance Traveled:"), "Distance Traveled:  0.0 m (0.0 km, 0.0 mi)");
    EXPECT_FALSE(report_has_line(report.lines, "Messages Count:"));
    EXPECT_EQ(report.constellation_mask, 0u);
}

}  // namespace
