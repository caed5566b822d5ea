#include <gtest/gtest.h>

#include <initializer_list>

#include "model/assembler_internal.h"

using namespace navdigest;

namespace {

using assembly::MASK_TRACKING;
using assembly::merge_meas_state;
using assembly::merge_trk_state;
using assembly::merge_trk_state_dep_b;

qbp::MeasState meas_state(std::initializer_list<qbp::MeasStateEntry> entries)
{
    qbp::MeasState m{};
    for (const qbp::MeasStateEntry& e : entries) m.entries[m.n_entries++] = e;
    return m;
}

qbp::TrkState trk_state(std::initializer_list<qbp::TrkStateEntry> entries)
{
    qbp::TrkState m{};
    for (const qbp::TrkStateEntry& e : entries) m.entries[m.n_entries++] = e;
    return m;
}

qbp::TrkStateDepB trk_state_dep_b(std::initializer_list<qbp::TrkStateDepBEntry> entries)
{
    qbp::TrkStateDepB m{};
    for (const qbp::TrkStateDepBEntry& e : entries) m.entries[m.n_entries++] = e;
    return m;
}

TEST(AssemblerTracking, SignalCodesPlaceEntries)
{
    Epoch d{};
    merge_meas_state(d, meas_state({
                            {1, 0, 40.0f},    // GPS L1
                            {32, 5, 41.0f},   // GPS L1, second code
                            {1, 1, 30.0f},    // GPS L2 of a satellite seen on L1
                            {2, 6, 31.0f},    // GPS L2, second code
                            {5, 12, 35.0f},   // BeiDou B1
                            {36, 13, 36.0f},  // BeiDou B2
                            {7, 14, 37.0f},   // Galileo E1
                            {7, 20, 38.0f},   // Galileo second band, same satellite
                            {0, 0, 45.0f},    // GPS satellite 0: outside the range
                            {33, 0, 45.0f},   // GPS satellite 33: outside the range
                            {37, 12, 45.0f},  // BeiDou 37: outside the range
                            {3, 7, 45.0f},    // unknown code
                            {4, 0, 10.0f},    // not above the threshold
                        }));
    EXPECT_FLOAT_EQ(d.cno_gps_l1[0], 40.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[31], 41.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l2[0], 30.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l2[1], 31.0f);
    EXPECT_FLOAT_EQ(d.cno_bds_b1[4], 35.0f);
    EXPECT_FLOAT_EQ(d.cno_bds_b2[35], 36.0f);
    EXPECT_FLOAT_EQ(d.cno_gal_e1[6], 37.0f);
    EXPECT_FLOAT_EQ(d.cno_gal_e2[6], 38.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[3], 0.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[2], 0.0f);
    EXPECT_EQ(d.svs_gps_l1, 2);
    EXPECT_EQ(d.svs_gps_l2, 2);
    EXPECT_EQ(d.svs_bds_b1, 1);
    EXPECT_EQ(d.svs_bds_b2, 1);
    EXPECT_EQ(d.svs_gal_e1, 1);
    EXPECT_EQ(d.svs_gal_e2, 1);
    EXPECT_EQ(d.svs_tracked, 3 + 2 + 1);  // GPS 1, 2, 32; BeiDou 5, 36; Galileo 7
    EXPECT_TRUE(d.svs_tracked_valid);
    EXPECT_EQ(d.msg_mask, MASK_TRACKING);
}

TEST(AssemblerTracking, SecondMessageReplacesCountsAndAddsToCn0)
{
    Epoch d{};
    merge_meas_state(d, meas_state({{1, 0, 40.0f}, {2, 0, 41.0f}, {3, 0, 42.0f}, {93, 3, 30.0f}}));
    merge_meas_state(d, meas_state({{4, 0, 43.0f}, {1, 0, 44.0f}}));
    EXPECT_FLOAT_EQ(d.cno_gps_l1[0], 44.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[1], 41.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[2], 42.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[3], 43.0f);
    EXPECT_FLOAT_EQ(d.cno_glo_g1[0], 30.0f);
    EXPECT_EQ(d.svs_gps_l1, 2);
    EXPECT_EQ(d.svs_glo_g1, 0);
    EXPECT_EQ(d.svs_tracked, 2);
}

TEST(AssemblerTracking, GlonassSlotsOfMeasState)
{
    Epoch d{};
    merge_meas_state(d, meas_state({
                            {92, 3, 40.0f},   // below the first slot
                            {93, 3, 41.0f},   // slot 1
                            {106, 3, 42.0f},  // slot 14
                            {107, 3, 43.0f},  // beyond the last slot
                            {93, 4, 44.0f},   // slot 1 on G2
                            {5, 3, 45.0f},    // a GPS-like number is no slot
                        }));
    EXPECT_FLOAT_EQ(d.cno_glo_g1[0], 41.0f);
    EXPECT_FLOAT_EQ(d.cno_glo_g1[13], 42.0f);
    EXPECT_FLOAT_EQ(d.cno_glo_g2[0], 44.0f);
    EXPECT_EQ(d.svs_glo_g1, 2);
    EXPECT_EQ(d.svs_glo_g2, 1);
    EXPECT_EQ(d.svs_tracked, 2);
    float rest = 0.0f;
    for (int i = 1; i < 13; ++i) rest += d.cno_glo_g1[i] + d.cno_glo_g2[i];
    EXPECT_EQ(rest, 0.0f);
}

TEST(AssemblerTracking, GlonassSlotsOfTrkStateComeFromTheChannelField)
{
    Epoch d{};
    merge_trk_state(d, trk_state({
                           {93, 3, 0, 40.0f},   // channel 0: no slot, whatever the satellite
                           {1, 3, 1, 41.0f},    // slot 1
                           {2, 4, 14, 42.0f},   // slot 14 on G2
                           {3, 3, 15, 43.0f},   // beyond the last slot
                           {10, 0, 7, 44.0f},   // GPS ignores the channel field
                       }));
    EXPECT_FLOAT_EQ(d.cno_glo_g1[0], 41.0f);
    EXPECT_FLOAT_EQ(d.cno_glo_g2[13], 42.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[9], 44.0f);
    EXPECT_EQ(d.svs_glo_g1, 1);
    EXPECT_EQ(d.svs_glo_g2, 1);
    EXPECT_EQ(d.svs_tracked, 3);
}

TEST(AssemblerTracking, Sbas)
{
    Epoch d{};
    merge_trk_state(d, trk_state({{131, 2, 0, 40.0f}, {133, 2, 0, 38.0f}, {1, 0, 0, 45.0f}}));
    EXPECT_EQ(d.sbas_sv, 133);  // the last one wins
    EXPECT_FLOAT_EQ(d.sbas_cno, 38.0f);
    EXPECT_EQ(d.svs_sbas, 2);
    EXPECT_EQ(d.svs_tracked, 3);

    // A later message without SBAS keeps the satellite but counts none.
    merge_trk_state(d, trk_state({{1, 0, 0, 45.0f}}));
    EXPECT_EQ(d.sbas_sv, 133);
    EXPECT_EQ(d.svs_sbas, 0);
    EXPECT_EQ(d.svs_tracked, 1);
}

TEST(AssemblerTracking, TrkStateDepBUsesZeroBasedGpsIndex)
{
    Epoch d{};
    d.svs_glo_g1 = 5;  // counters other than GPS stay as they were
    d.cno_gps_l1[5] = 33.0f;
    merge_trk_state_dep_b(d, trk_state_dep_b({
                                 {1, 0, 0, 0, 40.0f},   // PRN 1, L1
                                 {1, 31, 1, 0, 41.0f},  // PRN 32, L2
                                 {1, 2, 2, 0, 42.0f},   // PRN 3, another code: counted as a satellite only
                                 {1, 32, 0, 0, 43.0f},  // beyond the GPS range
                                 {0, 4, 0, 0, 44.0f},   // state 0: not tracking
                                 {1, 6, 0, 0, 9.5f},    // too weak
                             }));
    EXPECT_FLOAT_EQ(d.cno_gps_l1[0], 40.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l2[31], 41.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[2], 0.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l2[2], 0.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[4], 0.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[6], 0.0f);
    EXPECT_FLOAT_EQ(d.cno_gps_l1[5], 33.0f);
    EXPECT_EQ(d.svs_gps_l1, 1);
    EXPECT_EQ(d.svs_gps_l2, 1);
    EXPECT_EQ(d.svs_glo_g1, 5);
    EXPECT_EQ(d.svs_tracked, 3);
    EXPECT_TRUE(d.svs_tracked_valid);
    EXPECT_EQ(d.msg_mask, MASK_TRACKING);
}

TEST(AssemblerTracking, EntryCountBeyondTheRecordIsCapped)
{
    qbp::MeasState m{};
    m.n_entries = 1000;
    for (auto& e : m.entries) e = {1, 0, 40.0f};
    Epoch d{};
    merge_meas_state(d, m);
    EXPECT_EQ(d.svs_gps_l1, qbp::MEAS_STATE_MAX);
    EXPECT_EQ(d.svs_tracked, 1);
}

TEST(AssemblerTracking, EmptyMessageStillMarksTracking)
{
    Epoch d{};
    merge_trk_state(d, qbp::TrkState{});
    EXPECT_TRUE(d.svs_tracked_valid);
    EXPECT_EQ(d.svs_tracked, 0);
    EXPECT_EQ(d.msg_mask, MASK_TRACKING);
}

}  // namespace
