// Pieces of the epoch assembler that live in their own translation units:
// the tracking merge and the inertial line grouping. Not part of the model's
// interface; the assembler and its tests use them.
#pragma once

#include <cstdint>

#include "model/gtm.h"
#include "protocol/qbp_records.h"

namespace gtm_assembly {

// msg_mask bit of the tracking kind; the timed kinds follow in assembler.cpp.
constexpr uint32_t MASK_TRACKING = 1u << 10;

// Whether a time of week (ms) lies in the options' half-open range of whole
// seconds; an end below the begin wraps over the end of the week.
bool tow_in_range(const GTM_Options& options, uint32_t tow_ms);

// Tracking messages merge into the epoch without any boundary test; C/N0
// values already in the epoch stay, the band counts are replaced.
void merge_trk_state_dep_b(GTM_DataSet& data, const QBP_TrkStateDepB& msg);
void merge_trk_state(GTM_DataSet& data, const QBP_TrkState& msg);
void merge_meas_state(GTM_DataSet& data, const QBP_MeasState& msg);

// Receives every finished inertial line (GT_GTM_CSV_INS_Line in the program).
using InsLineSink = uint32_t (*)(const GTM_InsDataSet* data);

void ins_imu_aux(GTM_InsDataSet& ins, const QBP_ImuAux& aux);
void ins_imu_raw(GTM_InsDataSet& ins, const QBP_ImuRaw& raw, const GTM_Options& options, InsLineSink sink);
void ins_mag_raw(GTM_InsDataSet& ins, const QBP_MagRaw& mag, const GTM_Options& options, InsLineSink sink);
// Hands the pending line to the sink (with a TOW range only when its time is
// inside) and clears the per-line flags; the IMU ranges stay.
void ins_emit(GTM_InsDataSet& ins, const GTM_Options& options, InsLineSink sink);

}  // namespace gtm_assembly
