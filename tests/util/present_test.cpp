/*
 * Checks the helpers that turn values into display text: compass rhumb names for directions,
 * colour names and KML colour codes, the names and colours of position modes, and the text for
 * durations and byte counts written into buffers the caller supplies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "util/present.h"

using namespace navdigest;

namespace {

struct RhumbCase {
    double direction;
    const char* name;
};

class DirectionToRhumb : public ::testing::TestWithParam<RhumbCase> {};

TEST_P(DirectionToRhumb, SectorBoundariesBelongToTheLowerRhumb)
{
    EXPECT_STREQ(direction_rhumb_name(GetParam().direction), GetParam().name);
}

// Sixteen sectors of 22.5 degrees: 11.25 and 33.75 stay with N and NNE, 11.26 and 33.76 move on,
// 348.75 is already N, and both 360 and -5 also give N.
INSTANTIATE_TEST_SUITE_P(Directions, DirectionToRhumb,
                         ::testing::Values(RhumbCase{0.0, "N"}, RhumbCase{360.0, "N"}, RhumbCase{11.25, "N"},
                                           RhumbCase{11.26, "NNE"}, RhumbCase{33.75, "NNE"},
                                           RhumbCase{33.76, "NE"}, RhumbCase{45.0, "NE"}, RhumbCase{180.0, "S"},
                                           RhumbCase{348.74, "NNW"}, RhumbCase{348.75, "N"},
                                           RhumbCase{-5.0, "N"}));

TEST(RhumbName, SixteenNamesThenEmpty)
{
    EXPECT_EQ(rhumb_count(), 16u);
    EXPECT_STREQ(rhumb_name(0), "N");
    EXPECT_STREQ(rhumb_name(15), "NNW");
    // Index 16, one past the last name, gives an empty string.
    EXPECT_STREQ(rhumb_name(16), "");
}

TEST(Colors, NamesAndKmlCodes)
{
    EXPECT_STREQ(color_name(0xFF0000), "Red");
    // KML writes colours as alpha, blue, green, red: red 0xFF0000 becomes 0xFF0000FF and orange
    // 0xFF8C00 becomes 0xFF008CFF, with alpha FF. An unlisted colour is named Unknown and gets
    // code 0.
    EXPECT_EQ(kml_color_code(0xFF0000), 0xFF0000FFu);
    EXPECT_STREQ(color_name(0xFF8C00), "Orange");
    EXPECT_EQ(kml_color_code(0xFF8C00), 0xFF008CFFu);
    EXPECT_STREQ(color_name(0xCCCCCC), "Unknown");
    EXPECT_EQ(kml_color_code(0xCCCCCC), 0u);
}

TEST(GnssModes, NamesAndColors)
{
    const struct {
        uint32_t mode;
        const char* name;
        uint32_t color;
    } cases[] = {{0, "No Fix", 0xCCCCCC}, {1, "SPS", 0xFF0000},       {2, "DGPS", 0x00FFFF},
                 {3, "RTK Float", 0x0000FF}, {4, "RTK Fixed", 0x00FF00}, {5, "DR", 0x000000},
                 {6, "SBAS", 0xFF00FF},      {7, "Manual", 0xCCCCCC},    {8, "Simulator", 0xCCCCCC},
                 {9, "Unknown", 0xCCCCCC},   {255, "Unknown", 0xCCCCCC}};
    // Modes 7 and 8 have names but share the grey of No Fix; 9 and 255 are Unknown.
    for (const auto& c : cases) {
        const auto mode = static_cast<PositionMode>(c.mode);
        EXPECT_STREQ(mode_name(mode), c.name) << c.mode;
        EXPECT_EQ(mode_color(mode), c.color) << c.mode;
    }
}

TEST(SecToDHMS, LargerUnitsPullInTheSmallerOnes)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{3725.5, "1h 2m 5.5s"}, {90061.5, "1d 1h 1m 1.5s"}, {3600.0, "1h 0m 0.0s"},
                 {59.96, "60.0s"},       {0.0, "0.0s"},             {86400.0, "1d 0h 0m 0.0s"}};
    // Once a larger unit is present the smaller ones are printed even when they are zero; 59.96 s
    // prints as 60.0s and is not carried into a minute.
    for (const auto& c : cases) {
        char buf[30];
        EXPECT_EQ(duration_text(buf, sizeof buf, c.seconds), 0u);
        EXPECT_STREQ(buf, c.text) << c.seconds;
    }
}

TEST(SecToDHMS, DurationsBeyondA32BitDayCountAndNonsense)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        // 2^32 days: the day count no longer fits 32 bits; the piece is cut to 9 characters.
        {4294967296.0 * 86400.0, "429496729"},
        {-5.0, "-5.0s"},
        {std::numeric_limits<double>::infinity(), "infs"},
    };
    // Only the prefix is compared, because these cases pin just the start of the text.
    for (const auto& c : cases) {
        char buf[30];
        duration_text(buf, sizeof buf, c.seconds);
        EXPECT_EQ(std::string(buf).substr(0, std::strlen(c.text)), c.text) << c.seconds;
    }
}

TEST(SecToDHMS, CutsToTheBufferNeverOverruns)
{
    char buf[8] = "xxxxxxx";
    // A size of 6 leaves room for five characters and the terminator, so the text stops at "1d
    // 1h", and buf[6], beyond the size given, keeps its 'x'.
    duration_text(buf, 6, 90061.5);
    EXPECT_STREQ(buf, "1d 1h");
    EXPECT_EQ(buf[6], 'x');
}

TEST(BytesToKMGB, BinaryUnits)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 KB"},
                 {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},       {1073741824, "1.0 GB"},
                 {5368709120ull, "5.0 GB"}};
    // Units step by 1024: 1048575 bytes is 1023.999 KB, which rounds to 1024.0 KB and is not
    // promoted to 1.0 MB.
    for (const auto& c : cases) {
        char buf[30];
        EXPECT_EQ(byte_count_text(c.bytes, buf, sizeof buf), 0u);
        EXPECT_STREQ(buf, c.text);
    }
}

}  // namespace
