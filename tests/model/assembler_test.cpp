/*
 * Runs EpochAssembler end to end through testsupport::AssemblyRun, which provides the assembler
 * and the paths of its navigation and inertial CSVs: typed records are handed to message() one by
 * one, end() closes the last epoch and the pending inertial line, and the CSVs are read back. The
 * tests pin down when an epoch closes (a new time of week, or a kind seen twice), which messages
 * count as usable, how each column is derived and formatted, how TOW ranges and the inertial mode
 * filters drop data, and how receiver settings are gathered. Each start() builds a fresh
 * AssemblyRun, so nothing carries from one input to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/assembler.h"
#include "protocol/decoder.h"
#include "model/qbp_records.h"
#include "support/assembler_support.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::csv_rows;
using testsupport::AssemblyRun;
using testsupport::Payload;
using testsupport::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Columns of the navigation CSV.
enum Col : size_t {
    // Indices into a parsed navigation row; rows hold 29 fields, so two follow DELTA_TOW that
    // these tests never address by name.
    WEEK = 0, TOW, POS_MODE, INS_MODE, HDG_MODE, SVS_TRACKED, SVS_USED, UTC_DATE, UTC_TIME, LAT, LON, ALT, SOG, COG,
    HDG, VERT_VEL, ROLL, PITCH, YAW, PDOP, HDOP, EHPE, EVPE, BSLN_2D, BSLN_3D, CORR_AGE, DELTA_TOW,
};

// flags 1 makes the message usable and 0 unusable, as UnusableTimedMessagesAddNothing shows.
qbp::GpsTime gps_time(uint32_t tow_ms, uint8_t flags = 1)
{
    qbp::GpsTime m{};
    m.wn = 2300;
    m.tow_ms = tow_ms;
    m.flags = flags;
    return m;
}

qbp::Dops dops(uint32_t tow_ms, uint8_t flags = 1)
{
    qbp::Dops m{};
    m.tow_ms = tow_ms;
    m.pdop = 1.5;
    m.hdop = 0.9;
    m.flags = flags;
    return m;
}

// The fix mode sits in the low three bits of flags and the inertial mode from bit 3 up, the
// packing the decoder test writes as 4 | 1 << 3.
qbp::PosLla pos_lla(uint32_t tow_ms, uint8_t fix, uint8_t ins = 0)
{
    qbp::PosLla m{};
    m.tow_ms = tow_ms;
    m.lat_deg = 47.5;
    m.lon_deg = 8.25;
    m.height_m = 400.125;
    m.h_accuracy_m = 0.012;
    m.v_accuracy_m = 0.034;
    m.n_sats = 17;
    m.flags = static_cast<uint8_t>(fix | ins << 3);
    return m;
}

// mode and ins share flags the same way as in pos_lla.
qbp::VecNed vec_ned(uint32_t tow_ms, double n, double e, double d, uint8_t mode, uint8_t ins = 0)
{
    qbp::VecNed m{};
    m.tow_ms = tow_ms;
    m.n = n;
    m.e = e;
    m.d = d;
    m.flags = static_cast<uint8_t>(mode | ins << 3);
    return m;
}

qbp::BaselineHdg baseline_hdg(uint32_t tow_ms, uint8_t fix, double heading_deg = 123.25)
{
    qbp::BaselineHdg m{};
    m.tow_ms = tow_ms;
    m.heading_deg = heading_deg;
    m.flags = fix;
    return m;
}

// n_entries counts the entries copied, in the order given.
qbp::MeasState meas_state(std::initializer_list<qbp::MeasStateEntry> entries)
{
    qbp::MeasState m{};
    for (const qbp::MeasStateEntry& e : entries) m.entries[m.n_entries++] = e;
    return m;
}

qbp::ImuAux imu_aux()
{
    qbp::ImuAux m{};
    m.temp_valid = 1;
    m.temp_c = 31.5f;
    m.acc_range_g = 8;
    m.gyr_range_dps = 1000;
    return m;
}

qbp::ImuRaw imu_raw(uint32_t tow, int16_t acc_x, int16_t gyr_z)
{
    qbp::ImuRaw m{};
    m.tow = tow;
    m.acc_x = acc_x;
    m.acc_y = -32768;
    m.gyr_y = 32767;
    m.gyr_z = gyr_z;
    return m;
}

qbp::MagRaw mag_raw(uint32_t tow)
{
    qbp::MagRaw m{};
    m.tow = tow;
    m.mag_x = 1500;
    m.mag_y = -250;
    m.mag_z = 42;
    return m;
}

// m{} zeroes the fields and strncpy copies at most size - 1 bytes, so the last byte stays a
// terminator and a longer value is cut short, as the 80-character serial shows.
qbp::Settings setting(const char* section, const char* name, const std::string& value)
{
    qbp::Settings m{};
    std::strncpy(m.section, section, sizeof m.section - 1);
    std::strncpy(m.name, name, sizeof m.name - 1);
    std::strncpy(m.value, value.c_str(), sizeof m.value - 1);
    return m;
}

// A TOW range of whole seconds.
Options tow_range(uint32_t begin_s, uint32_t end_s)
{
    Options options;
    options.tow_range = {true, begin_s, end_s};
    return options;
}

class Assembler : public ::testing::Test {
protected:
    // A new input: a new assembler and new files.
    void start(const Options& options = {})
    {
        // The old run is destroyed before the new one is built, so the two never exist together
        // over the same directory.
        run.reset();
        run = std::make_unique<AssemblyRun>(dir, options);
    }

    // 1 when the identifier is a handled type, else 0.
    template <typename Record>
    uint32_t feed(uint32_t gtm_id, const Record& record)
    {
        // Wraps the typed record in a qbp::Record, the form message() takes.
        return run->assembler().message(gtm_id, qbp::Record(record)) ? 1 : 0;
    }

    // Ends the input and returns the data lines of the navigation CSV.
    Rows finish()
    {
        run->end();
        return csv_rows(run->nav_path());
    }

    // The data lines of the inertial CSV; call after finish().
    std::vector<std::string> ins_lines() const
    {
        std::vector<std::string> lines = testsupport::split_lines(testsupport::read_file(run->ins_path()));
        // The first line is the header.
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }

    TempDir dir;
    std::unique_ptr<AssemblyRun> run;
};

TEST_F(Assembler, EveryTimedKindMergesIntoOneEpoch)
{
    start();
    qbp::UtcTime utc{};
    utc.flags = 1;
    utc.tow_ms = 1000;
    utc.year = 2024;
    utc.month = 3;
    utc.day = 5;
    utc.hours = 7;
    utc.minutes = 8;
    utc.seconds = 9.5;
    qbp::CorrAge age{};
    age.tow_ms = 1000;
    age.age_valid = 1;
    age.age_s = 1.5;
    qbp::OrientEuler euler{};
    euler.flags = 1;
    euler.tow_ms = 1000;
    euler.roll_deg = 1.26;
    euler.pitch_deg = -2.5;
    euler.yaw_deg = 90.76;

    // All nine messages share time of week 1000 and no kind repeats, so everything lands in one
    // row.
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    feed(message_id(qbp::msg::UTC_TIME), utc);
    feed(message_id(qbp::msg::DOPS), dops(1000));
    feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 4, 1));
    feed(message_id(qbp::msg::BASELINE_NED), vec_ned(1000, 3.0, 4.0, 12.0, 4));
    feed(message_id(qbp::msg::VEL_NED), vec_ned(1000, 3.0, 4.0, 0.5, 1));
    feed(message_id(qbp::msg::BASELINE_HDG), baseline_hdg(1000, 4));
    feed(message_id(qbp::msg::CORR_AGE), age);
    feed(message_id(qbp::msg::ORIENT_EULER), euler);
    const Rows rows = finish();

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][WEEK], "2300");
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][POS_MODE], "4");
    EXPECT_EQ(rows[0][INS_MODE], "1");
    EXPECT_EQ(rows[0][HDG_MODE], "4");
    EXPECT_EQ(rows[0][SVS_USED], "17");
    EXPECT_EQ(rows[0][UTC_DATE], "2024-03-05");
    EXPECT_EQ(rows[0][UTC_TIME], "07:08:09.500");
    EXPECT_EQ(rows[0][LAT], "47.5000000000");
    EXPECT_EQ(rows[0][LON], "8.2500000000");
    EXPECT_EQ(rows[0][ALT], "400.1250");
    EXPECT_EQ(rows[0][SOG], "5.02");  // 3-D speed: sqrt(9 + 16 + 0.25)
    // COG is the angle of east over north: atan2(4, 3) = 53.130 degrees.
    EXPECT_EQ(rows[0][COG], "53.130");
    EXPECT_EQ(rows[0][HDG], "123.250");
    // Velocity down 0.5 is written as vertical velocity -0.50, up being positive.
    EXPECT_EQ(rows[0][VERT_VEL], "-0.50");
    // Euler angles round to one decimal: 1.26 gives 1.3 and 90.76 gives 90.8.
    EXPECT_EQ(rows[0][ROLL], "1.3");
    EXPECT_EQ(rows[0][PITCH], "-2.5");
    EXPECT_EQ(rows[0][YAW], "90.8");
    EXPECT_EQ(rows[0][PDOP], "1.5");
    EXPECT_EQ(rows[0][HDOP], "0.9");
    // Accuracies print with two decimals: 0.012 and 0.034 give 0.01 and 0.03.
    EXPECT_EQ(rows[0][EHPE], "0.01");
    EXPECT_EQ(rows[0][EVPE], "0.03");
    // The baseline n 3, e 4, d 12 gives 5 in the plane and sqrt(9 + 16 + 144) = 13 in space.
    EXPECT_EQ(rows[0][BSLN_2D], "5.000");
    EXPECT_EQ(rows[0][BSLN_3D], "13.000");
    EXPECT_EQ(rows[0][CORR_AGE], "1.5");
}

TEST_F(Assembler, UnusableTimedMessagesAddNothing)
{
    start();
    qbp::UtcTime utc{};
    utc.tow_ms = 1000;
    utc.year = 2024;
    qbp::CorrAge age{};
    age.tow_ms = 1000;
    qbp::OrientEuler euler{};
    euler.tow_ms = 1000;
    euler.roll_deg = 1.0;

    // Flags 0 make GPS TIME and DOPS unusable; the UTC TIME with no flags, CORR AGE without
    // age_valid and ORIENT EULER with flags 0 are unusable too, and baseline mode 1 and velocity
    // mode 0 are not taken.
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000, 0));
    feed(message_id(qbp::msg::UTC_TIME), utc);
    feed(message_id(qbp::msg::DOPS), dops(1000, 0));
    feed(message_id(qbp::msg::BASELINE_NED), vec_ned(1000, 3.0, 4.0, 12.0, 1));
    feed(message_id(qbp::msg::VEL_NED), vec_ned(1000, 3.0, 4.0, 0.5, 0));
    feed(message_id(qbp::msg::CORR_AGE), age);
    feed(message_id(qbp::msg::ORIENT_EULER), euler);
    const Rows rows = finish();

    ASSERT_EQ(rows.size(), 1u);
    // Even with no usable field the epoch still yields one row, every field empty.
    EXPECT_EQ(rows[0], std::vector<std::string>(29, ""));
}

TEST_F(Assembler, CourseOfAWestwardVelocity)
{
    start();
    feed(message_id(qbp::msg::VEL_NED), vec_ned(1000, 0.0, -2.0, 0.0, 1));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 1u);
    // atan2(-2, 0) is -90 degrees, written as 270 so the course stays within 0 to 360.
    EXPECT_EQ(rows[0][COG], "270.000");
    EXPECT_EQ(rows[0][SOG], "2.00");
}

TEST_F(Assembler, RepeatedKindClosesTheEpoch)
{
    start();
    feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 1));
    // Same time of week, but a second POS LLA closes the first epoch.
    feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 4));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][POS_MODE], "1");
    EXPECT_EQ(rows[1][POS_MODE], "4");
    EXPECT_EQ(rows[1][TOW], "1.000");
}

TEST_F(Assembler, UnusableMessageStillCountsForTheRepeatTest)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    feed(message_id(qbp::msg::DOPS), dops(2000, 0));  // another time, but unusable: no boundary
    feed(message_id(qbp::msg::DOPS), dops(1000));     // the kind repeats: boundary
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][PDOP], "");
    EXPECT_EQ(rows[1][WEEK], "");
    EXPECT_EQ(rows[1][PDOP], "1.5");
}

TEST_F(Assembler, DifferentTimeOfWeekClosesTheEpoch)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    feed(message_id(qbp::msg::DOPS), dops(1100));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][WEEK], "2300");
    EXPECT_EQ(rows[0][PDOP], "");
    EXPECT_EQ(rows[1][TOW], "1.100");
    EXPECT_EQ(rows[1][PDOP], "1.5");
    // DELTA_TOW is the gap to the previous epoch's time of week in ms: 1100 - 1000 = 100.
    EXPECT_EQ(rows[1][DELTA_TOW], "100");
}

TEST_F(Assembler, TrackingNeverClosesTheEpoch)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    feed(message_id(qbp::msg::MEAS_STATE), meas_state({{1, 0, 40.0f}, {2, 0, 41.0f}, {3, 0, 42.0f}}));
    feed(message_id(qbp::msg::MEAS_STATE), meas_state({{4, 0, 40.0f}}));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][SVS_TRACKED], "1");  // the counts of the second message
}

TEST_F(Assembler, PositionWithoutFixNeitherClosesNorTakesTime)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    // Fix 0 at another time fills only the mode columns; its time neither closes the epoch nor
    // replaces 1000.
    feed(message_id(qbp::msg::POS_LLA), pos_lla(2000, 0, 1));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][POS_MODE], "0");
    EXPECT_EQ(rows[0][INS_MODE], "1");
    EXPECT_EQ(rows[0][LAT], "");
    EXPECT_EQ(rows[0][SVS_USED], "");
}

TEST_F(Assembler, PositionWithFixModeSevenClosesButTakesNoTime)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    // Fix mode 7 at a new time closes the epoch, but the new row gets no time and reports POS_MODE
    // 0 without a position.
    feed(message_id(qbp::msg::POS_LLA), pos_lla(2000, 7));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][POS_MODE], "");
    EXPECT_EQ(rows[1][TOW], "");
    EXPECT_EQ(rows[1][POS_MODE], "0");
    EXPECT_EQ(rows[1][LAT], "");
}

TEST_F(Assembler, PositionModeAndInsMode)
{
    const struct {
        uint8_t fix;
        uint8_t ins;
        const char* pos_mode;
        const char* ins_mode;
    } cases[] = {
        {1, 0, "1", "0"}, {6, 1, "6", "1"}, {5, 2, "5", "0"}, {3, 3, "3", "0"}, {0, 1, "0", "1"}, {7, 0, "0", "0"},
    };
    start();
    // Every case repeats POS LLA, so each lands in its own row; fix 7 and inertial modes 2 and 3
    // print as 0.
    for (const auto& c : cases) feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, c.fix, c.ins));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][POS_MODE], cases[i].pos_mode) << i;
        EXPECT_EQ(rows[i][INS_MODE], cases[i].ins_mode) << i;
    }
}

TEST_F(Assembler, HeadingModes)
{
    const struct {
        uint8_t fix;
        const char* hdg_mode;
        const char* hdg;
    } cases[] = {
        {4, "4", "123.250"}, {3, "3", ""}, {2, "2", ""}, {1, "0", ""}, {0, "0", ""}, {5, "0", ""}, {7, "0", ""},
    };
    // Only fix 4 writes the heading; fixes 3 and 2 give their mode alone, and every other value
    // gives mode 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fix);
        start();
        feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
        feed(message_id(qbp::msg::BASELINE_HDG), baseline_hdg(1000, c.fix));
        const Rows rows = finish();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][HDG_MODE], c.hdg_mode);
        EXPECT_EQ(rows[0][HDG], c.hdg);
    }
}

TEST_F(Assembler, FixedHeadingAtANewTimeLeavesTheClosedEpochWithoutHeadingMode)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 4));
    // A fixed heading at a new time closes the 1000 epoch and takes its heading into the next.
    feed(message_id(qbp::msg::BASELINE_HDG), baseline_hdg(1100, 4));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][HDG_MODE], "");
    EXPECT_EQ(rows[0][HDG], "");
    EXPECT_EQ(rows[1][TOW], "1.100");
    EXPECT_EQ(rows[1][HDG_MODE], "4");
    EXPECT_EQ(rows[1][HDG], "123.250");
}

TEST_F(Assembler, FloatHeadingAtANewTimeJoinsTheOpenEpoch)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    // A float heading at another time does not close the epoch; it adds mode 3 and no heading.
    feed(message_id(qbp::msg::BASELINE_HDG), baseline_hdg(1100, 3));
    feed(message_id(qbp::msg::BASELINE_HDG), baseline_hdg(1000, 4, 10.0));  // repeat: next epoch
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1.000");
    EXPECT_EQ(rows[0][HDG_MODE], "3");
    EXPECT_EQ(rows[0][HDG], "");
    EXPECT_EQ(rows[1][HDG_MODE], "4");
    EXPECT_EQ(rows[1][HDG], "10.000");
}

TEST_F(Assembler, InertialModeFilters)
{
    const struct {
        uint8_t ignore_cleared;
        uint8_t ignore_set;
        uint8_t ins;
        bool dropped;
    } cases[] = {
        {0, 0, 0, false}, {0, 0, 1, false}, {1, 0, 0, true},  {1, 0, 1, false}, {1, 0, 2, false},
        {1, 0, 3, false}, {0, 1, 1, true},  {0, 1, 0, false}, {0, 1, 2, false}, {0, 1, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "-ig " << int(c.ignore_cleared) << " -ii " << int(c.ignore_set)
                                        << " ins " << int(c.ins));
        Options options;
        // ignore_ins_cleared drops position and velocity with inertial mode 0, ignore_ins_set
        // drops those with mode 1; modes 2 and 3 pass either filter.
        options.ignore_ins_cleared = c.ignore_cleared;
        options.ignore_ins_set = c.ignore_set;
        start(options);
        feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
        feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 1, c.ins));
        feed(message_id(qbp::msg::VEL_NED), vec_ned(1000, 1.0, 0.0, 0.0, 1, c.ins));
        // A second, differently timed message of each kind would close the
        // epoch, unless it is dropped.
        feed(message_id(qbp::msg::POS_LLA), pos_lla(2000, 1, c.ins));
        feed(message_id(qbp::msg::VEL_NED), vec_ned(2000, 1.0, 0.0, 0.0, 1, c.ins));
        const Rows rows = finish();
        // A dropped message neither fills the row nor closes it, so the messages at 2000 leave a
        // single row.
        ASSERT_EQ(rows.size(), c.dropped ? 1u : 2u);
        EXPECT_EQ(rows[0][POS_MODE], c.dropped ? "" : "1");
        EXPECT_EQ(rows[0][SOG], c.dropped ? "" : "1.00");
    }
}

TEST_F(Assembler, TowRangeBoundaries)
{
    start(tow_range(1000, 2000));
    // Half-open range of 1000 to 2000 s: 999.999 and 2000.000 fall outside.
    for (const uint32_t tow_ms : {999999u, 1000000u, 1999999u, 2000000u}) feed(message_id(qbp::msg::GPS_TIME), gps_time(tow_ms));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1000.000");
    EXPECT_EQ(rows[1][TOW], "1999.999");
}

TEST_F(Assembler, TowRangeOverTheEndOfTheWeek)
{
    start(tow_range(600000, 100));
    // The range wraps over the end of the week.
    for (const uint32_t tow_ms : {599999999u, 600000000u, 604799999u, 0u, 99999u, 100000u})
        feed(message_id(qbp::msg::GPS_TIME), gps_time(tow_ms));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][TOW], "600000.000");
    EXPECT_EQ(rows[1][TOW], "604799.999");
    EXPECT_EQ(rows[2][TOW], "0.000");
    EXPECT_EQ(rows[3][TOW], "99.999");
}

TEST_F(Assembler, EmptyTowRangeSelectsNothing)
{
    start(tow_range(100, 100));
    // With begin == end nothing is inside, not even the exact start.
    feed(message_id(qbp::msg::GPS_TIME), gps_time(100000));
    EXPECT_TRUE(finish().empty());
}

TEST_F(Assembler, EpochsWithoutTimeFollowTheLastVerdict)
{
    start(tow_range(1000, 2000));
    // Each POS LLA repeats the kind and so closes the epoch before it.
    feed(message_id(qbp::msg::POS_LLA), pos_lla(0, 0));          // no time, nothing seen yet: dropped
    feed(message_id(qbp::msg::POS_LLA), pos_lla(1500000, 1));    // inside: written
    feed(message_id(qbp::msg::POS_LLA), pos_lla(0, 0));          // no time after inside: written
    feed(message_id(qbp::msg::POS_LLA), pos_lla(2500000, 2));    // outside: dropped
    feed(message_id(qbp::msg::POS_LLA), pos_lla(0, 0));          // no time after outside: dropped
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "1500.000");
    EXPECT_EQ(rows[0][POS_MODE], "1");
    EXPECT_EQ(rows[1][TOW], "");
    EXPECT_EQ(rows[1][POS_MODE], "0");
}

TEST_F(Assembler, OnlyOneEmptyEpochWithoutNavigationMessages)
{
    start();
    qbp::ImuRaw raw{};
    raw.tow = 1000;
    feed(message_id(qbp::msg::IMU_RAW), raw);
    // Inertial, base position and settings messages open no epoch; end() still writes its one
    // empty row.
    feed(message_id(qbp::msg::BASE_POS_ECEF), qbp::BasePosEcef{1.0, 2.0, 3.0});
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("solution", "soln_freq", "10"));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::vector<std::string>(29, ""));
}

TEST_F(Assembler, InertialSamplesGroupedIntoLines)
{
    start();
    feed(message_id(qbp::msg::IMU_AUX), imu_aux());
    feed(message_id(qbp::msg::IMU_RAW), imu_raw(5000, 16384, -8192));
    feed(message_id(qbp::msg::MAG_RAW), mag_raw(5000));
    feed(message_id(qbp::msg::IMU_RAW), imu_raw(5010, 8192, 100));
    feed(message_id(qbp::msg::IMU_RAW), imu_raw(0x80000000u | 5020, 0, 0));  // no valid time: ignored
    finish();
    // Fields: time of week in s, temperature, three accelerations in g, three rates in dps and
    // three magnetometer values; 100 counts at 1000 dps give 3.05176, and only the first line has
    // the temperature that IMU AUX put into the pending line.
    EXPECT_EQ(ins_lines(), (std::vector<std::string>{
                               "5.000,31.500,4.00000,-8.00000,0.00000,0.00000,999.96948,-250.00000,1.500,-0.250,0.042",
                               "5.010,,2.00000,-8.00000,0.00000,0.00000,999.96948,3.05176,,,",
                           }));
}

TEST_F(Assembler, ImuRawBeforeAuxCarriesOnlyItsTime)
{
    start();
    feed(message_id(qbp::msg::IMU_RAW), imu_raw(5000, 16384, 0));
    feed(message_id(qbp::msg::IMU_RAW), imu_raw(5010, 16384, 0));
    finish();
    // Without IMU AUX every value but the time stays empty, on both lines.
    EXPECT_EQ(ins_lines(), (std::vector<std::string>{"5.000,,,,,,,,,,", "5.010,,,,,,,,,,"}));
}

TEST_F(Assembler, EndWritesAnEmptyInertialLineWithoutTowRange)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    finish();
    // Ten commas are eleven empty fields, written because no range is set.
    EXPECT_EQ(ins_lines(), std::vector<std::string>{std::string(10, ',')});
}

TEST_F(Assembler, InertialLinesWithTowRange)
{
    start(tow_range(5, 6));
    feed(message_id(qbp::msg::IMU_AUX), imu_aux());
    // MAG RAW at 4999, 5000, 5999 and 6000 ms against 5 to 6 s.
    for (const uint32_t tow : {4999u, 5000u, 5999u, 6000u}) feed(message_id(qbp::msg::MAG_RAW), mag_raw(tow));
    finish();
    // 4999, which took the temperature along, and the pending 6000 fall outside.
    EXPECT_EQ(ins_lines(), (std::vector<std::string>{"5.000,,,,,,,,1.500,-0.250,0.042",
                                                     "5.999,,,,,,,,1.500,-0.250,0.042"}));
}

TEST_F(Assembler, NothingPendingWithTowRangeWritesNoInertialLine)
{
    start(tow_range(0, 604800));
    feed(message_id(qbp::msg::IMU_AUX), imu_aux());
    finish();
    // Only IMU AUX: nothing with a time is pending, and with a range set no empty line is written.
    EXPECT_TRUE(ins_lines().empty());
}

TEST_F(Assembler, IdentifiersOutsideTheFamilyAreIgnored)
{
    start();
    const qbp::PosLla pos = pos_lla(1000, 4);
    EXPECT_EQ(feed(message_id(qbp::msg::POS_LLA) | 0x80000000u, pos), 0u);  // bit 31 set
    EXPECT_EQ(feed(0x2000020Au, pos), 0u);                    // another family
    EXPECT_EQ(feed(0x3100020Au, pos), 0u);
    EXPECT_EQ(feed(0x0000020Au, pos), 0u);
    EXPECT_EQ(feed(0x30000209u, pos), 0u);  // a type the assembler does not handle
    EXPECT_EQ(feed(0x3001020Au, pos), 0u);  // type bits above the 16-bit type
    const Rows rows = finish();
    // The POS LLA reached no epoch, so the one row has no mode.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][POS_MODE], "");
}

TEST_F(Assembler, HandledTypesReturnOneEvenWhenUnusable)
{
    start();
    // The return value says the type is handled, not that its content was used.
    EXPECT_EQ(feed(message_id(qbp::msg::POS_LLA), pos_lla(1000, 0)), 1u);
    EXPECT_EQ(feed(message_id(qbp::msg::DOPS), dops(1000, 0)), 1u);
    Options ignore;
    ignore.ignore_ins_cleared = true;
    start(ignore);
    EXPECT_EQ(feed(message_id(qbp::msg::VEL_NED), vec_ned(1000, 1.0, 0.0, 0.0, 1, 0)), 1u);  // dropped
    EXPECT_EQ(feed(message_id(qbp::msg::SETTINGS_READ_BY_IDX_RESP), setting("x", "y", "z")), 1u);
    finish();
}

TEST_F(Assembler, ReceiverInformationFromSettings)
{
    start();
    // Longer than the field: the stored serial keeps only its first 63 characters.
    const std::string long_value(80, 'v');
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "hw_revision", "rev B"));
    feed(message_id(qbp::msg::SETTINGS_READ_BY_IDX_RESP), setting("system_info", "product_id", "PX-1"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "serial_number", long_value));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "firmware_version", "v1"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "firmware_version", "v2"));  // later wins
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "firmware_build_date", "2024-01-02"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "pfwp_build_id", "abc123"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("solution", "soln_freq", "20"));
    // Neither the section nor the name alone is enough.
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("solution", "hw_revision", "wrong"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "soln_freq", "wrong"));
    feed(message_id(qbp::msg::SETTINGS_READ_RESP), setting("system_info", "hw_revision_x", "wrong"));
    // Another command's settings response is no source.
    feed(0x300000AFu, setting("system_info", "product_id", "wrong"));
    finish();

    // receiver() is read after finish(), from the same assembler.
    const ReceiverInfo& info = run->assembler().receiver();
    EXPECT_STREQ(info.hw_revision, "rev B");
    EXPECT_STREQ(info.product_id, "PX-1");
    EXPECT_EQ(std::string(info.serial_number), long_value.substr(0, 63));
    EXPECT_STREQ(info.firmware_version, "v2");
    EXPECT_STREQ(info.firmware_build_date, "2024-01-02");
    EXPECT_STREQ(info.pfwp_build_id, "abc123");
    EXPECT_STREQ(info.soln_freq, "20");

    start();  // the next input starts without them
    EXPECT_STREQ(run->assembler().receiver().hw_revision, "");
    EXPECT_STREQ(run->assembler().receiver().soln_freq, "");
}

TEST_F(Assembler, NextInputStartsAFreshEpoch)
{
    start();
    feed(message_id(qbp::msg::GPS_TIME), gps_time(1000));
    start();  // the half-built epoch of the previous input is gone
    feed(message_id(qbp::msg::DOPS), dops(2000));
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][TOW], "2.000");
    EXPECT_EQ(rows[0][WEEK], "");
}

TEST_F(Assembler, RecordsFromTheDecoder)
{
    struct Message {
        uint16_t type;
        Payload payload;
    };
    // Payloads in the decoder's wire order; POS LLA packs fix 4 with inertial mode 1 as pos_lla()
    // does.
    const Message messages[] = {
        {qbp::msg::GPS_TIME, Payload().u16(2300).u32(345678900).i32(0).u8(1)},
        {qbp::msg::POS_LLA,
         Payload().u32(345678900).f64(47.5).f64(-8.25).f64(500.5).u16(16).u16(30).u8(21).u8(4 | 1 << 3)},
        {qbp::msg::BASELINE_HDG, Payload().u32(345678900).u32(271500).u8(12).u8(4)},
        {qbp::msg::MEAS_STATE, Payload().u8(3).u8(0).u8(160).u8(93).u8(3).u8(120).u8(131).u8(2).u8(100)},
        {qbp::msg::GPS_TIME, Payload().u16(2300).u32(345679000).i32(0).u8(1)},
    };
    start();
    qbp::Record record;
    for (const Message& m : messages) {
        const std::vector<uint8_t>& bytes = m.payload.data();
        ASSERT_EQ(qbp::decode_payload(bytes.data(), static_cast<uint32_t>(bytes.size()), m.type, record), 0u);
        // Every type here is handled, so message() returns true for all five.
        EXPECT_TRUE(run->assembler().message(MESSAGE_FAMILY_QBP + m.type, record));
    }
    const Rows rows = finish();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TOW], "345678.900");
    EXPECT_EQ(rows[0][POS_MODE], "4");
    EXPECT_EQ(rows[0][INS_MODE], "1");
    EXPECT_EQ(rows[0][LAT], "47.5000000000");
    EXPECT_EQ(rows[0][LON], "-8.2500000000");
    EXPECT_EQ(rows[0][ALT], "500.5000");
    EXPECT_EQ(rows[0][SVS_USED], "21");
    // The decoded accuracies 16 and 30 print as 0.02 and 0.03.
    EXPECT_EQ(rows[0][EHPE], "0.02");
    EXPECT_EQ(rows[0][EVPE], "0.03");
    EXPECT_EQ(rows[0][HDG_MODE], "4");
    // The heading 271500 decodes to 271.500 degrees.
    EXPECT_EQ(rows[0][HDG], "271.500");
    EXPECT_EQ(rows[0][SVS_TRACKED], "3");  // GPS 3, GLONASS slot 1, SBAS 131
    EXPECT_EQ(rows[1][TOW], "345679.000");
    // The second GPS TIME is 100 ms later, which closes the first epoch.
    EXPECT_EQ(rows[1][DELTA_TOW], "100");
}

}  // namespace
