/*
 * Drives an EpochAssembler that has been told which detail streams to provide, feeding it payloads
 * decoded by qbp::decode_payload, and checks what reaches its sink: the tracked signals of each
 * epoch, the sky view of satellite positions, and the RecordTime of each epoch and inertial line.
 * Recorder captures the four sink callbacks, DetailRun wraps the decode-then-message path, and the
 * small builders lay out each payload field by field. The tests expect a run given streams to
 * report epochs only through epoch_detail and a run given none only through epoch, with the Epoch
 * and InertialSample bytes the same either way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/assembler.h"
#include "model/qbp_records.h"
#include "model/report.h"
#include "protocol/decoder.h"
#include "support/support.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

using testsupport::Payload;

// What one epoch brought along, copied while it was handed on.
struct Seen {
    // The Epoch exactly as handed to epoch_detail; EpochsAndLinesAreTheSameWithDetail compares it
    // byte for byte with the plain path.
    Epoch epoch;
    RecordTime time;
    // True when EpochDetail carried a signal list, even an empty one, so an empty list and an
    // absent one can be told apart.
    bool has_signals;
    std::vector<TrackedSignal> signals;
    std::shared_ptr<const SkyView> sky;  // null when not handed on
};

// One inertial line from inertial_detail, kept together with the RecordTime it came with.
struct Line {
    InertialSample sample;
    RecordTime time;
};

// Keeps the plain callbacks and the detail callbacks in separate vectors, so a test can check
// which path the assembler took as well as what it handed on.
class Recorder : public EpochSink {
public:
    void epoch(const Epoch& e) override { plain.push_back(e); }
    void inertial(const InertialSample& s) override { plain_lines.push_back(s); }
    void epoch_detail(const Epoch& e, const EpochDetail& d) override
    {
        // d.time is dereferenced without a check, so every detail call these tests provoke must
        // carry a time; a null one would crash here instead of failing an assertion.
        Seen seen{e, *d.time, d.signals != nullptr, {}, nullptr};
        // Takes count entries from the signal array into the vector, so the list can still be read
        // after the assembler has gone on to later epochs.
        if (d.signals != nullptr) seen.signals.assign(d.signals->signals, d.signals->signals + d.signals->count);
        // Each Seen holds its own snapshot of the sky view, which lets the tests compare
        // successive epochs, such as GPS 5 moving from azimuth 100 to 102.
        if (d.sky != nullptr) seen.sky = std::make_shared<const SkyView>(*d.sky);
        detailed.push_back(seen);
    }
    void inertial_detail(const InertialSample& s, const RecordTime& t) override { lines.push_back({s, t}); }

    std::vector<Epoch> plain;
    std::vector<InertialSample> plain_lines;
    std::vector<Seen> detailed;
    std::vector<Line> lines;
};

// An assembler fed with payloads through the decoder, as the hub feeds it.
class DetailRun {
public:
    // sink is declared before assembler_, so it is constructed first and the assembler gets a live
    // reference; provide() then sets the bitmask of STREAM_ values the reports want, 0 for none.
    explicit DetailRun(uint32_t streams, const Options& options = {}) : assembler_(options, sink)
    {
        assembler_.provide(streams);
    }
    // Decodes into the reused record_ and hands it on under MESSAGE_FAMILY_QBP + type; the result
    // says whether the assembler took the message, which the sky tests check for SV_AZ_EL.
    bool feed(uint16_t type, const Payload& payload)
    {
        const std::vector<uint8_t>& bytes = payload.data();
        // A nonzero decode result fails the test, tagged with the type, yet the record is still
        // handed on below.
        EXPECT_EQ(qbp::decode_payload(bytes.data(), static_cast<uint32_t>(bytes.size()), type, record_), 0u)
            << type;
        return assembler_.message(MESSAGE_FAMILY_QBP + type, record_);
    }
    // Closes the open epoch and the pending inertial line, as the counts in the tests show; each
    // test calls it once before reading the sink.
    void end() { assembler_.end(); }

    Recorder sink;

private:
    EpochAssembler assembler_;
    qbp::Record record_;
};

// Week and time of week as given; the remaining fields are fixed values shared by every test.
Payload gps_time(uint16_t week, uint32_t tow_ms)
{
    return Payload().u16(week).u32(tow_ms).i32(0).u8(1);
}

// ns adds a fraction of a second to the calendar time, as in the 16.5 s case of
// GpsUtcOffsetFromTheLog.
Payload utc_time(uint32_t tow_ms, uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                 uint8_t second, uint32_t ns = 0)
{
    return Payload().u8(1).u32(tow_ms).u16(year).u8(month).u8(day).u8(hour).u8(minute).u8(second).u32(ns);
}

// Only the time of week varies; these tests use DOPS as a message that opens an epoch without GPS
// TIME.
Payload dops(uint32_t tow_ms)
{
    return Payload().u32(tow_ms).u16(200).u16(150).u16(100).u16(90).u16(120).u8(1);
}

// Every sample value is zero; only the time of week matters to these tests.
Payload imu_raw(uint32_t tow_ms)
{
    return Payload().u32(tow_ms).u8(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0);
}

struct Meas {
    uint8_t sat;
    uint8_t code;
    float cn0;
};

// C/N0 goes out as an unsigned byte in quarter dB-Hz, so 40.0 becomes 160; values must stay below
// 64 to fit and be multiples of 0.25 to come back unchanged.
Payload meas_state(std::initializer_list<Meas> entries)
{
    Payload p;
    for (const Meas& e : entries) p.u8(e.sat).u8(e.code).u8(static_cast<uint8_t>(e.cn0 * 4));
    return p;
}

struct Trk {
    uint8_t sat;
    uint8_t code;
    uint8_t fcn;
    float cn0;
};

// Same quarter dB-Hz byte as meas_state, with fcn after the code; the tests use it as the GLONASS
// channel that the assembler turns into a slot.
Payload trk_state(std::initializer_list<Trk> entries)
{
    Payload p;
    for (const Trk& e : entries) p.u8(e.sat).u8(e.code).u8(e.fcn).u8(static_cast<uint8_t>(e.cn0 * 4));
    return p;
}

struct DepB {
    uint8_t state;
    uint16_t sat;
    uint8_t band;
    float cn0;
};

// C/N0 is written as a float here, so 31.5 needs no rounding; the byte after the band is always 0.
Payload trk_state_dep_b(std::initializer_list<DepB> entries)
{
    Payload p;
    for (const DepB& e : entries) p.u8(e.state).u16(e.sat).u8(e.band).u8(0).f32(e.cn0);
    return p;
}

struct AzEl {
    uint8_t sat;
    uint8_t code;
    uint16_t az_deg;
    int8_t el_deg;
};

// Azimuth goes out halved in one byte, so odd values lose their last bit (101 comes back as 100)
// and up to 511 fits; elevation is a signed byte in whole degrees.
Payload sv_az_el(std::initializer_list<AzEl> entries)
{
    Payload p;
    for (const AzEl& e : entries) p.u8(e.sat).u8(e.code).u8(static_cast<uint8_t>(e.az_deg / 2)).i8(e.el_deg);
    return p;
}

// ASSERT_EQ on the sizes stops the helper before it indexes past got; i is incremented before the
// messages, so they number the signals from 1.
void expect_signals(const std::vector<TrackedSignal>& got, std::initializer_list<TrackedSignal> want)
{
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const TrackedSignal& w : want) {
        const TrackedSignal& g = got[i++];
        EXPECT_EQ(g.system, w.system) << "signal " << i;
        EXPECT_EQ(g.code, w.code) << "signal " << i;
        EXPECT_EQ(g.sat, w.sat) << "signal " << i;
        EXPECT_EQ(g.glo_slot, w.glo_slot) << "signal " << i;
        EXPECT_FLOAT_EQ(g.cn0_dbhz, w.cn0_dbhz) << "signal " << i;
    }
}

// With the table's 18 s, a GPS time of week of 30000 ms in week 1930 gives NEW_YEAR_2017 + 12000,
// as the first row of GpsUtcOffsetFromTheLog expects.
constexpr int64_t NEW_YEAR_2017 = 1483228800000;  // GPS week 1930, 18 s

TEST(EpochDetail, EverySatelliteOfEveryConstellation)
{
    DetailRun run(STREAM_SIGNALS);
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 100000));
    // Of these eleven entries the last three are dropped, and the GLONASS slot 1 entry keeps its
    // place in the list but is overwritten by the TRK STATE below.
    run.feed(qbp::msg::MEAS_STATE, meas_state({
                                     {40, 12, 40.0f},   // BeiDou 40: beyond the tracking CSV
                                     {120, 2, 35.0f},   // three SBAS satellites
                                     {131, 2, 36.0f},
                                     {138, 2, 37.0f},
                                     {7, 14, 41.0f},    // Galileo 7 on both bands
                                     {7, 20, 38.0f},
                                     {93, 3, 30.0f},    // GLONASS slot 1
                                     {5, 3, 31.0f},     // GLONASS 5 without a slot
                                     {0, 0, 45.0f},     // no satellite
                                     {9, 25, 45.0f},    // unknown code
                                     {3, 0, 10.0f},     // not above 10 dB-Hz
                                 }));
    // TRK STATE merges into the same list: a signal already present (GLONASS slot 1, code 3) is
    // updated where it stands, taking satellite 7 and 44 dB-Hz, while new ones go after the MEAS
    // STATE entries.
    run.feed(qbp::msg::TRK_STATE, trk_state({
                                    {7, 3, 1, 44.0f},   // GLONASS 7 on channel 1: slot 1 again
                                    {140, 2, 0, 39.0f},
                                    {8, 4, 20, 33.0f},  // GLONASS 8 on a channel beyond the slots
                                }));
    // The next GPS TIME closes the first epoch and opens a second, which end() closes with nothing
    // tracked.
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 101000));
    run.end();

    ASSERT_EQ(run.sink.detailed.size(), 2u);
    // With a stream provided, epochs reach only epoch_detail, never epoch.
    EXPECT_TRUE(run.sink.plain.empty());
    const Seen& e = run.sink.detailed[0];
    ASSERT_TRUE(e.has_signals);
    expect_signals(e.signals, {
                                  {GnssSystem::BeiDou, 12, 40, 0, 40.0f},
                                  {GnssSystem::Sbas, 2, 120, 0, 35.0f},
                                  {GnssSystem::Sbas, 2, 131, 0, 36.0f},
                                  {GnssSystem::Sbas, 2, 138, 0, 37.0f},
                                  {GnssSystem::Galileo, 14, 7, 0, 41.0f},
                                  {GnssSystem::Galileo, 20, 7, 0, 38.0f},
                                  {GnssSystem::Glonass, 3, 7, 1, 44.0f},
                                  {GnssSystem::Glonass, 3, 5, 0, 31.0f},
                                  {GnssSystem::Sbas, 2, 140, 0, 39.0f},
                                  {GnssSystem::Glonass, 4, 8, 0, 33.0f},
                              });
    // The fixed columns of the same epoch: one SBAS satellite, BeiDou 1-36,
    // GLONASS by slot, with the same value.
    EXPECT_EQ(e.epoch.sbas_sv, 140);
    // GLONASS columns are indexed by slot minus one, so slot 1 is index 0, holding the TRK STATE
    // value 44 rather than the MEAS STATE 30.
    EXPECT_FLOAT_EQ(e.epoch.cno_glo_g1[0], 44.0f);
    // Galileo 7 lands at index 6 with the value from code 20.
    EXPECT_FLOAT_EQ(e.epoch.cno_gal_e2[6], 38.0f);
    // The next epoch starts empty.
    EXPECT_TRUE(run.sink.detailed[1].has_signals);
    EXPECT_TRUE(run.sink.detailed[1].signals.empty());
}

TEST(EpochDetail, OneSatelliteOnTwoBandsInTwoMessages)
{
    DetailRun run(STREAM_SIGNALS);
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 100000));
    // GPS 9 appears only here; it survives the next MEAS STATE, which does not mention it.
    run.feed(qbp::msg::MEAS_STATE, meas_state({{5, 0, 40.0f}, {9, 0, 36.0f}}));
    // GPS 5 code 0 comes again with 42, replacing 40 in its first place; codes 1 and 5 are new
    // entries after GPS 9.
    run.feed(qbp::msg::MEAS_STATE, meas_state({{5, 1, 30.0f}, {5, 0, 42.0f}, {5, 5, 43.0f}}));
    // The older message: a zero-based GPS index and bands 0 and 1.
    run.feed(qbp::msg::TRK_STATE_DEP_B, trk_state_dep_b({
                                          {1, 4, 1, 31.5f},   // GPS 5 L2 again
                                          {0, 6, 0, 45.0f},   // not tracking
                                          {1, 40, 0, 45.0f},  // no GPS index
                                          {1, 9, 2, 45.0f},   // no band
                                          {1, 10, 0, 33.0f},  // GPS 11 L1
                                      }));
    run.end();

    // No GPS TIME arrives, so all three messages fall into the single epoch that end() closes.
    ASSERT_EQ(run.sink.detailed.size(), 1u);
    const Seen& e = run.sink.detailed[0];
    expect_signals(e.signals, {
                                  {GnssSystem::Gps, 0, 5, 0, 42.0f},  // the later value
                                  {GnssSystem::Gps, 0, 9, 0, 36.0f},  // kept from the first message
                                  {GnssSystem::Gps, 1, 5, 0, 31.5f},
                                  {GnssSystem::Gps, 5, 5, 0, 43.0f},  // L1P beside L1C
                                  {GnssSystem::Gps, 0, 11, 0, 33.0f},
                              });
    // The fixed columns merge the same way; L1P shares the L1 column and
    // came last.
    EXPECT_FLOAT_EQ(e.epoch.cno_gps_l1[4], 43.0f);
    // GPS 9 keeps the 36 of the first message in its column as well.
    EXPECT_FLOAT_EQ(e.epoch.cno_gps_l1[8], 36.0f);
    // The DEP_B band 1 entry for zero-based index 4 is GPS 5 on L2, overwriting the 30 from MEAS
    // STATE.
    EXPECT_FLOAT_EQ(e.epoch.cno_gps_l2[4], 31.5f);
    EXPECT_FLOAT_EQ(e.epoch.cno_gps_l1[10], 33.0f);
}

TEST(EpochDetail, SkyViewKeepsTheLastPositionAndWhenItCame)
{
    // With STREAM_SKY the assembler takes SV_AZ_EL, so feed() returns true even before any time is
    // known.
    DetailRun run(STREAM_SKY | STREAM_SIGNALS);
    // Before the first time of the log: it belongs to the epoch that follows.
    EXPECT_TRUE(run.feed(qbp::msg::SV_AZ_EL, sv_az_el({{5, 0, 100, 30}, {96, 3, 20, 10}, {40, 12, 300, -5}})));
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 100000));
    run.feed(qbp::msg::MEAS_STATE, meas_state({{96, 4, 35.0f}, {5, 1, 30.0f}}));
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 101000));
    // Only GPS 5 is usable here: satellite 0 and code 21 add nothing, as the unchanged count of 3
    // below shows.
    EXPECT_TRUE(run.feed(qbp::msg::SV_AZ_EL, sv_az_el({{5, 0, 102, 31}, {0, 0, 50, 50}, {7, 21, 50, 50}})));
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 102000));
    run.end();

    // UTC milliseconds of the first epoch by the built-in leap-second table; the later epochs are
    // whole seconds after it.
    const int64_t t1 = gps_to_unix_ms_by_table(2345, 100000);
    ASSERT_EQ(run.sink.detailed.size(), 3u);
    // Every epoch carries a sky view, even the third, which had no SV_AZ_EL of its own: the view
    // lasts from epoch to epoch.
    for (const Seen& e : run.sink.detailed) ASSERT_NE(e.sky, nullptr);

    const SkyView& first = *run.sink.detailed[0].sky;
    ASSERT_EQ(first.count, 3u);
    EXPECT_EQ(first.sats[0].system, GnssSystem::Gps);
    EXPECT_EQ(first.sats[0].sat, 5);
    // 100 survives the halving exactly, and elevation -5 below shows that negative values come
    // through.
    EXPECT_EQ(first.sats[0].az_deg, 100);
    EXPECT_EQ(first.sats[0].el_deg, 30);
    EXPECT_EQ(first.sats[2].system, GnssSystem::BeiDou);
    EXPECT_EQ(first.sats[2].sat, 40);
    EXPECT_EQ(first.sats[2].el_deg, -5);
    // Positions that arrived before the first GPS TIME are stamped with that first epoch's time,
    // t1.
    for (uint32_t i = 0; i < first.count; ++i) {
        EXPECT_TRUE(first.sats[i].updated);
        EXPECT_TRUE(first.sats[i].utc_valid);
        EXPECT_EQ(first.sats[i].utc_ms, t1);
    }
    // A GLONASS signal of MEAS STATE finds its satellite by 92 + slot.
    const std::vector<TrackedSignal>& signals = run.sink.detailed[0].signals;
    ASSERT_EQ(signals.size(), 2u);
    // signals[0] is the GLONASS signal of satellite 96; find() returns the sky position with that
    // number, at azimuth 20.
    const SkyPosition* glonass = first.find(signals[0]);
    ASSERT_NE(glonass, nullptr);
    EXPECT_EQ(glonass->sat, 96);
    EXPECT_EQ(glonass->az_deg, 20);
    // A signal on another band of the same satellite finds the same position: GPS 5 code 1 matches
    // the code 0 entry, compared by address.
    EXPECT_EQ(first.find(signals[1]), &first.sats[0]);
    // A system and number with no entry give null rather than a position.
    EXPECT_EQ(first.find(GnssSystem::Galileo, 5), nullptr);

    // The second epoch renews GPS 5 only; GLONASS keeps its older time.
    const SkyView& second = *run.sink.detailed[1].sky;
    ASSERT_EQ(second.count, 3u);
    EXPECT_TRUE(second.sats[0].updated);
    EXPECT_EQ(second.sats[0].az_deg, 102);
    // Stamped t1 + 1000 because the second SV_AZ_EL came after the GPS TIME of 101000 ms.
    EXPECT_EQ(second.sats[0].utc_ms, t1 + 1000);
    EXPECT_FALSE(second.sats[1].updated);
    EXPECT_EQ(second.sats[1].utc_ms, t1);

    const SkyView& third = *run.sink.detailed[2].sky;
    // No SV_AZ_EL arrived in the third epoch, so every updated flag is clear while the positions
    // and their times stay.
    for (uint32_t i = 0; i < third.count; ++i) EXPECT_FALSE(third.sats[i].updated);
    EXPECT_EQ(third.sats[0].utc_ms, t1 + 1000);
}

TEST(EpochDetail, NothingIsGatheredThatNoReportAskedFor)
{
    {
        DetailRun run(0);
        // With no stream provided the assembler does not take SV_AZ_EL, and feed() returns false.
        EXPECT_FALSE(run.feed(qbp::msg::SV_AZ_EL, sv_az_el({{5, 0, 100, 30}})));
        run.feed(qbp::msg::GPS_TIME, gps_time(2345, 100000));
        run.feed(qbp::msg::IMU_RAW, imu_raw(100000));
        run.end();
        // Without streams the epoch and the inertial line go through the plain callbacks only.
        EXPECT_EQ(run.sink.plain.size(), 1u);
        EXPECT_EQ(run.sink.plain_lines.size(), 1u);
        EXPECT_TRUE(run.sink.detailed.empty());
        EXPECT_TRUE(run.sink.lines.empty());
    }
    {
        // The time alone: no signals, no sky, the SV AZ EL not taken.
        DetailRun run(STREAM_TIME);
        EXPECT_FALSE(run.feed(qbp::msg::SV_AZ_EL, sv_az_el({{5, 0, 100, 30}})));
        run.feed(qbp::msg::GPS_TIME, gps_time(2345, 100000));
        // This MEAS STATE still reaches the assembler, but has_signals below shows that no list is
        // handed on without STREAM_SIGNALS.
        run.feed(qbp::msg::MEAS_STATE, meas_state({{5, 0, 40.0f}}));
        run.feed(qbp::msg::IMU_RAW, imu_raw(100000));
        run.end();
        EXPECT_TRUE(run.sink.plain.empty());
        ASSERT_EQ(run.sink.detailed.size(), 1u);
        EXPECT_FALSE(run.sink.detailed[0].has_signals);
        EXPECT_EQ(run.sink.detailed[0].sky, nullptr);
        EXPECT_TRUE(run.sink.detailed[0].time.gps_week_valid);
        // The inertial line now goes through inertial_detail with its time, and the plain callback
        // stays unused.
        ASSERT_EQ(run.sink.lines.size(), 1u);
        EXPECT_TRUE(run.sink.plain_lines.empty());
    }
}

// The same log gives the same epochs and inertial lines with the detail as
// without it, and the same ones are kept from the reports by a TOW range.
TEST(EpochDetail, EpochsAndLinesAreTheSameWithDetail)
{
    // Half-open range of 101 to 103 s, so of the seconds 100 to 104 only 101 and 102 are kept.
    Options options;
    options.tow_range = {true, 101, 103};
    DetailRun plain(0, options);
    // The same options with every stream, fed the identical message sequence below.
    DetailRun detailed(STREAM_TIME | STREAM_SIGNALS | STREAM_SKY, options);
    for (DetailRun* run : {&plain, &detailed}) {
        for (uint32_t s = 100; s < 105; ++s) {
            run->feed(qbp::msg::GPS_TIME, gps_time(2345, s * 1000));
            // C/N0 of GPS 5 rises by 1 dB-Hz each second, so the kept epochs differ in their
            // signal columns.
            run->feed(qbp::msg::MEAS_STATE, meas_state({{5, 0, 40.0f + s - 100}, {93, 3, 33.0f}, {40, 12, 35.0f}}));
            run->feed(qbp::msg::TRK_STATE_DEP_B, trk_state_dep_b({{1, 3, 1, 31.5f}}));
            run->feed(qbp::msg::SV_AZ_EL, sv_az_el({{5, 0, static_cast<uint16_t>(s), 30}}));
            run->feed(qbp::msg::IMU_RAW, imu_raw(s * 1000));
        }
        run->end();
    }
    ASSERT_EQ(plain.sink.plain.size(), 2u);
    ASSERT_EQ(detailed.sink.detailed.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&plain.sink.plain[i], &detailed.sink.detailed[i].epoch, sizeof(Epoch)), 0) << i;
    ASSERT_EQ(plain.sink.plain_lines.size(), 2u);
    ASSERT_EQ(detailed.sink.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(std::memcmp(&plain.sink.plain_lines[i], &detailed.sink.lines[i].sample, sizeof(InertialSample)), 0)
            << i;
    }
    // The sky view went on learning during the epochs kept from the reports.
    const SkyView& sky = *detailed.sink.detailed[0].sky;
    EXPECT_EQ(sky.sats[0].az_deg, 100);  // 101 halved and doubled
    // The time of the epoch at 101 s, not 100: the position was renewed in the first kept epoch.
    EXPECT_EQ(sky.sats[0].utc_ms, gps_to_unix_ms_by_table(2345, 101000));
}

TEST(EpochDetail, WeekRolloverWithoutGpsTime)
{
    DetailRun run(STREAM_TIME);
    // 604799000 ms is one second before the end of week 2345.
    run.feed(qbp::msg::GPS_TIME, gps_time(2345, 604799000));
    run.feed(qbp::msg::IMU_RAW, imu_raw(604799000));
    run.feed(qbp::msg::IMU_RAW, imu_raw(604799500));  // the line at 604799000 goes
    // GPS TIME opens the first epoch of week 2346 at time of week 0.
    run.feed(qbp::msg::GPS_TIME, gps_time(2346, 0));
    run.feed(qbp::msg::IMU_RAW, imu_raw(0));          // the line at 604799500, before the rollover
    run.feed(qbp::msg::DOPS, dops(1000));             // an epoch without GPS TIME
    run.feed(qbp::msg::IMU_RAW, imu_raw(500));
    run.feed(qbp::msg::DOPS, dops(2000));
    run.end();

    // Every expected UTC value is t plus the elapsed time, whether the week came from a message or
    // was carried: 604799000 in week 2345 to 1000 in week 2346 is 2000 ms.
    const int64_t t = gps_to_unix_ms(2345, 604799000, 18);
    struct Want {
        uint32_t week;
        WeekSource source;
        int64_t utc_ms;
    };
    // The two DOPS epochs carry week 2346 from the GPS TIME before them.
    const Want epochs[] = {
        {2345, WeekSource::Message, t},
        {2346, WeekSource::Message, t + 1000},
        {2346, WeekSource::Carried, t + 2000},
        {2346, WeekSource::Carried, t + 3000},
    };
    ASSERT_EQ(run.sink.detailed.size(), std::size(epochs));
    for (size_t i = 0; i < std::size(epochs); ++i) {
        const RecordTime& got = run.sink.detailed[i].time;
        EXPECT_TRUE(got.gps_week_valid) << i;
        EXPECT_EQ(got.gps_week, epochs[i].week) << i;
        EXPECT_EQ(got.week_source, epochs[i].source) << i;
        EXPECT_TRUE(got.utc_valid) << i;
        EXPECT_EQ(got.utc_source, UtcSource::GpsTable) << i;
        EXPECT_EQ(got.gps_utc_offset_s, 18) << i;
        EXPECT_EQ(got.utc_ms, epochs[i].utc_ms) << i;
    }
    // Lines take the week of their own time of week: 604799500 stays in 2345 although week 2346
    // was announced before that line went out, and every week is Carried because no inertial
    // payload holds one.
    const Want lines[] = {
        {2345, WeekSource::Carried, t},
        {2345, WeekSource::Carried, t + 500},
        {2346, WeekSource::Carried, t + 1000},
        {2346, WeekSource::Carried, t + 1500},
    };
    ASSERT_EQ(run.sink.lines.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        const RecordTime& got = run.sink.lines[i].time;
        EXPECT_EQ(got.gps_week, lines[i].week) << i;
        EXPECT_EQ(got.week_source, lines[i].source) << i;
        EXPECT_EQ(got.utc_ms, lines[i].utc_ms) << i;
    }
}

// A receiver that has not yet learnt of the leap second of 2017-01-01 still
// says GPS - UTC = 17: its UTC TIME wins over the table, also for the epochs
// without UTC TIME after it.
TEST(EpochDetail, GpsUtcOffsetFromTheLog)
{
    DetailRun run(STREAM_TIME);
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 30000));
    // 31000 ms in week 1930 is 13 s past midnight by the table, but the UTC TIME that follows says
    // 14 s, so GPS - UTC is 17.
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 31000));
    run.feed(qbp::msg::UTC_TIME, utc_time(31000, 2017, 1, 1, 0, 0, 14));
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 32000));
    // A DOPS epoch carries the week and uses the learnt 17: 33000 - 17000 gives NEW_YEAR_2017 +
    // 16000.
    run.feed(qbp::msg::DOPS, dops(33000));
    // Half a second off a whole offset: shown, but not learnt from.
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 34000));
    // 34 s of GPS against 16.5 s of UTC is 17.5 s, so the epoch shows the message's 16500 ms but
    // the offset stays 17.
    run.feed(qbp::msg::UTC_TIME, utc_time(34000, 2017, 1, 1, 0, 0, 16, 500000000));
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 35000));
    // A UTC TIME whose date cannot be: the GPS time stands in for it.
    run.feed(qbp::msg::GPS_TIME, gps_time(1930, 36000));
    // Month 13 is refused, so this epoch reports GpsLog with 36000 - 17000 = 19000 ms past the new
    // year.
    run.feed(qbp::msg::UTC_TIME, utc_time(36000, 2017, 13, 1, 0, 0, 19));
    run.end();

    struct Want {
        UtcSource source;
        int32_t offset_s;
        int64_t utc_ms;
        WeekSource week;
    };
    // Only the first epoch uses the table's 18 s; from the first UTC TIME on, each epoch without a
    // usable UTC TIME reports GpsLog with 17.
    const Want want[] = {
        {UtcSource::GpsTable, 18, NEW_YEAR_2017 + 12000, WeekSource::Message},
        {UtcSource::Message, 17, NEW_YEAR_2017 + 14000, WeekSource::Message},
        {UtcSource::GpsLog, 17, NEW_YEAR_2017 + 15000, WeekSource::Message},
        {UtcSource::GpsLog, 17, NEW_YEAR_2017 + 16000, WeekSource::Carried},
        {UtcSource::Message, 17, NEW_YEAR_2017 + 16500, WeekSource::Message},
        {UtcSource::GpsLog, 17, NEW_YEAR_2017 + 18000, WeekSource::Message},
        {UtcSource::GpsLog, 17, NEW_YEAR_2017 + 19000, WeekSource::Message},
    };
    ASSERT_EQ(run.sink.detailed.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const RecordTime& got = run.sink.detailed[i].time;
        EXPECT_EQ(got.gps_week, 1930u) << i;
        EXPECT_EQ(got.week_source, want[i].week) << i;
        EXPECT_EQ(got.utc_source, want[i].source) << i;
        EXPECT_EQ(got.gps_utc_offset_s, want[i].offset_s) << i;
        EXPECT_EQ(got.utc_ms, want[i].utc_ms) << i;
    }
}

TEST(EpochDetail, WeekFromUtcBeforeAnyGpsTime)
{
    DetailRun run(STREAM_TIME);
    // DOPS alone gives a time of week but no week, so no UTC can be formed.
    run.feed(qbp::msg::DOPS, dops(17000));  // a time of week and nothing else
    // 2017-01-01 00:00:00 lies in week 1930, which the assembler takes as the week from here on.
    run.feed(qbp::msg::UTC_TIME, utc_time(18000, 2017, 1, 1, 0, 0, 0));
    run.feed(qbp::msg::DOPS, dops(19000));
    run.end();

    ASSERT_EQ(run.sink.detailed.size(), 3u);
    const RecordTime& none = run.sink.detailed[0].time;
    EXPECT_FALSE(none.gps_week_valid);
    EXPECT_EQ(none.week_source, WeekSource::None);
    EXPECT_FALSE(none.utc_valid);
    EXPECT_EQ(none.utc_source, UtcSource::None);
    EXPECT_TRUE(none.gps_tow_ms_valid);

    const RecordTime& utc = run.sink.detailed[1].time;
    EXPECT_EQ(utc.gps_week, 1930u);
    EXPECT_EQ(utc.week_source, WeekSource::Utc);
    EXPECT_EQ(utc.utc_source, UtcSource::Message);
    EXPECT_EQ(utc.utc_ms, NEW_YEAR_2017);

    const RecordTime& after = run.sink.detailed[2].time;
    EXPECT_EQ(after.gps_week, 1930u);
    EXPECT_EQ(after.week_source, WeekSource::Carried);
    // The table's 18 s give 19000 - 18000 = 1000 ms past the new year; the UTC TIME agreed with
    // the table, so the result is the same either way.
    EXPECT_EQ(after.utc_source, UtcSource::GpsTable);
    EXPECT_EQ(after.utc_ms, NEW_YEAR_2017 + 1000);
}

}  // namespace
