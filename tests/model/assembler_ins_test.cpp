/*
 * Tests the inertial half of the assembler through the assembly:: free functions, which share one
 * pending InertialSample: ins_imu_aux sets the temperature and the ranges, ins_imu_raw and
 * ins_mag_raw add samples to the pending line, and ins_emit writes it to the sink when the TOW
 * range allows. A sample at a new time, or of a kind the line already holds, writes the pending
 * line first and starts another. The last test pins down tow_in_range with the same half-open
 * cases the epoch tests use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/assembler_internal.h"

using namespace navdigest;

namespace {

using assembly::ins_emit;
using assembly::ins_imu_aux;
using assembly::ins_imu_raw;
using assembly::ins_mag_raw;

// Keeps every inertial line it is handed.
class Lines : public EpochSink {
public:
    void epoch(const Epoch&) override {}
    void inertial(const InertialSample& sample) override { lines.push_back(sample); }
    std::vector<InertialSample> lines;
};

qbp::ImuAux imu_aux(uint16_t acc_range_g, uint16_t gyr_range_dps)
{
    qbp::ImuAux m{};
    m.temp_valid = 1;
    m.temp_c = 31.5f;
    m.acc_range_g = acc_range_g;
    m.gyr_range_dps = gyr_range_dps;
    return m;
}

qbp::ImuRaw imu_raw(uint32_t tow, int16_t acc_x = 16384, int16_t gyr_z = -8192)
{
    qbp::ImuRaw m{};
    m.tow = tow;
    m.acc_x = acc_x;
    m.acc_y = -32768;
    m.acc_z = 0;
    m.gyr_x = 0;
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

// range starts default-constructed and places no limit, which
// EmitWithoutRangeWritesEvenAnEmptyLine relies on; ins is the pending line the helpers update in
// place.
class AssemblerIns : public ::testing::Test {
protected:
    void raw(const qbp::ImuRaw& m) { ins_imu_raw(ins, m, range, sink); }
    void mag(const qbp::MagRaw& m) { ins_mag_raw(ins, m, range, sink); }

    TowRange range;
    InertialSample ins{};
    Lines sink;
    // A reference into sink, so tests read the written lines and the pending ins side by side.
    std::vector<InertialSample>& lines = sink.lines;
};

TEST_F(AssemblerIns, SamplesOfOneTimeFormOneLine)
{
    // Ranges of 8 g and 1000 dps scale the raw counts below, and the temperature goes into the
    // pending line.
    ins_imu_aux(ins, imu_aux(8, 1000));
    raw(imu_raw(5000));
    mag(mag_raw(5000));
    // A new time, 5010, writes the 5000 line holding the raw and magnetometer samples and starts
    // another.
    raw(imu_raw(5010, 8192, 100));
    ASSERT_EQ(lines.size(), 1u);
    const InertialSample& l = lines[0];
    EXPECT_TRUE(l.gps_tow_ms_valid);
    EXPECT_EQ(l.gps_tow_ms, 5000u);
    EXPECT_TRUE(l.imu_temp_c_valid);
    EXPECT_FLOAT_EQ(l.imu_temp_c, 31.5f);
    ASSERT_TRUE(l.acc_gyr_valid);
    EXPECT_DOUBLE_EQ(l.acc_x_g, 4.0);  // 16384 of 32768 at 8 g
    EXPECT_DOUBLE_EQ(l.acc_y_g, -8.0);
    EXPECT_DOUBLE_EQ(l.acc_z_g, 0.0);
    // 32767 counts fall just short of full scale: 999.96948 dps at 1000 dps.
    EXPECT_DOUBLE_EQ(l.gyr_y_dps, 32767 * 1000.0 / 32768);
    // -8192 of 32768 at 1000 dps.
    EXPECT_DOUBLE_EQ(l.gyr_z_dps, -250.0);
    ASSERT_TRUE(l.mag_valid);
    // Magnetometer counts are divided by 1000: 1500 becomes 1.5.
    EXPECT_DOUBLE_EQ(l.mag_x_mt, 1.5);
    EXPECT_DOUBLE_EQ(l.mag_y_mt, -0.25);
    EXPECT_DOUBLE_EQ(l.mag_z_mt, 0.042);

    // T + 10 is pending, with its own sample and without the temperature.
    EXPECT_TRUE(ins.gps_tow_ms_valid);
    EXPECT_EQ(ins.gps_tow_ms, 5010u);
    EXPECT_TRUE(ins.acc_gyr_valid);
    EXPECT_DOUBLE_EQ(ins.acc_x_g, 2.0);
    EXPECT_FALSE(ins.mag_valid);
    EXPECT_FALSE(ins.imu_temp_c_valid);
    EXPECT_TRUE(ins.imu_range_valid);
}

TEST_F(AssemblerIns, ImuRawBeforeAnyAuxCarriesOnlyItsTime)
{
    // No IMU AUX yet, so the ranges are unknown and the counts cannot be scaled; only the time is
    // kept.
    raw(imu_raw(5000));
    raw(imu_raw(5010));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].gps_tow_ms_valid);
    EXPECT_EQ(lines[0].gps_tow_ms, 5000u);
    EXPECT_FALSE(lines[0].acc_gyr_valid);
    EXPECT_FALSE(lines[0].imu_temp_c_valid);
}

TEST_F(AssemblerIns, SameKindAtTheSameTimeStartsANewLine)
{
    ins_imu_aux(ins, imu_aux(2, 250));
    mag(mag_raw(5000));
    // A second magnetometer sample at 5000 writes the first line and starts another at the same
    // time.
    mag(mag_raw(5000));
    raw(imu_raw(5000));
    // The first raw sample joined the second line; this second one at 5000 writes it and stays
    // pending.
    raw(imu_raw(5000));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].mag_valid);
    EXPECT_FALSE(lines[0].acc_gyr_valid);
    EXPECT_TRUE(lines[1].mag_valid);
    EXPECT_TRUE(lines[1].acc_gyr_valid);
}

TEST_F(AssemblerIns, SamplesWithoutValidTimeAreIgnored)
{
    ins_imu_aux(ins, imu_aux(2, 250));
    raw(imu_raw(5000));
    // Bit 31 marks the time invalid, so the sample is dropped without writing the pending 5000
    // line.
    raw(imu_raw(0x80000000u | 6000));
    // 0x80001388 is 5000 with bit 31 set: even with a matching time the sample is not merged.
    mag(mag_raw(0x80001388u));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ins.gps_tow_ms, 5000u);
    EXPECT_FALSE(ins.mag_valid);
}

TEST_F(AssemblerIns, EmitWithoutRangeWritesEvenAnEmptyLine)
{
    ins_imu_aux(ins, imu_aux(2, 250));
    // Clearing the temperature leaves a line with nothing valid at all.
    ins.imu_temp_c_valid = false;
    // Without a range, emit writes whatever is pending, empty or not.
    ins_emit(ins, range, sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].gps_tow_ms_valid);
    EXPECT_FALSE(lines[0].imu_temp_c_valid);
    EXPECT_FALSE(lines[0].acc_gyr_valid);
    EXPECT_FALSE(lines[0].mag_valid);
}

TEST_F(AssemblerIns, EmitClearsTheLineButKeepsTheRanges)
{
    ins_imu_aux(ins, imu_aux(16, 2000));
    raw(imu_raw(5000));
    mag(mag_raw(5000));
    ins_emit(ins, range, sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(ins.gps_tow_ms_valid);
    EXPECT_FALSE(ins.imu_temp_c_valid);
    EXPECT_FALSE(ins.acc_gyr_valid);
    EXPECT_FALSE(ins.mag_valid);
    // The ranges survive emit, so raw samples after it still scale.
    EXPECT_TRUE(ins.imu_range_valid);
    EXPECT_EQ(ins.acc_range_g, 16);
    EXPECT_EQ(ins.gyr_range_dps, 2000);
}

TEST_F(AssemblerIns, EmitWithRangeWritesOnlyTimesInside)
{
    // Inertial times in ms are checked against 10 to 20 s, half-open.
    range = {true, 10, 20};
    raw(imu_raw(9999));
    raw(imu_raw(10000));
    raw(imu_raw(19999));
    // 20000 is the end of the range: it becomes pending and is dropped at emit.
    raw(imu_raw(20000));
    ins_emit(ins, range, sink);
    ins_emit(ins, range, sink);  // nothing pending, no time: not written
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].gps_tow_ms, 10000u);
    EXPECT_EQ(lines[1].gps_tow_ms, 19999u);
}

TEST(AssemblerTowRange, HalfOpenWholeSeconds)
{
    // Each case gives begin_s, end_s, tow_ms and whether the time is inside: the range is [begin,
    // end) in seconds, begin == end is empty, and begin > end wraps over the end of the week, so
    // 600000..100 covers 600000 s to 604799.999 s and 0 to 99.999 s.
    const struct {
        uint32_t begin_s;
        uint32_t end_s;
        uint32_t tow_ms;
        bool inside;
    } cases[] = {
        {1000, 2000, 999999, false},  {1000, 2000, 1000000, true},   {1000, 2000, 1999999, true},
        {1000, 2000, 2000000, false}, {100, 100, 100000, false},     {100, 100, 99999, false},
        {600000, 100, 599999999, false}, {600000, 100, 600000000, true}, {600000, 100, 604799999, true},
        {600000, 100, 0, true},       {600000, 100, 99999, true},    {600000, 100, 100000, false},
        {0, 604800, 0, true},         {0, 604800, 604799999, true},
    };
    for (const auto& c : cases) {
        const TowRange range{true, c.begin_s, c.end_s};
        EXPECT_EQ(tow_in_range(range, c.tow_ms), c.inside) << c.begin_s << ".." << c.end_s << " at " << c.tow_ms;
    }
}

}  // namespace
