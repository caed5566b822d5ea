// Pieces of the epoch assembler that live in their own translation units:
// the tracking merge and the inertial line grouping. Not part of the model's
// interface; the assembler and its tests use them.
#pragma once

#include <cstdint>

#include "model/epoch_sink.h"
#include "model/options.h"
#include "model/qbp_records.h"
#include "model/records.h"

namespace navdigest::assembly {

// msg_mask bit of the tracking kind; the timed kinds follow in assembler.cpp.
constexpr uint32_t MASK_TRACKING = 1u << 10;

// Tracking messages merge into the epoch without any boundary test; C/N0
// values already in the epoch stay, the band counts are replaced.
void merge_trk_state_dep_b(Epoch& epoch, const qbp::TrkStateDepB& msg);
void merge_trk_state(Epoch& epoch, const qbp::TrkState& msg);
void merge_meas_state(Epoch& epoch, const qbp::MeasState& msg);

void ins_imu_aux(InertialSample& ins, const qbp::ImuAux& aux);
void ins_imu_raw(InertialSample& ins, const qbp::ImuRaw& raw, const TowRange& range, EpochSink& sink);
void ins_mag_raw(InertialSample& ins, const qbp::MagRaw& mag, const TowRange& range, EpochSink& sink);
// Hands the pending line to the sink (with a TOW range only when its time is
// inside) and clears the per-line flags; the IMU ranges stay.
void ins_emit(InertialSample& ins, const TowRange& range, EpochSink& sink);

}  // namespace navdigest::assembly
