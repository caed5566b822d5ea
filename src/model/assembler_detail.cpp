/*
 * Routes the optional epoch detail. Tracking and measurement records go to the signal collector,
 * and SV AZ EL to the sky collector, only when each is enabled. finish_epoch times each finished
 * epoch, stamps the sky, hands the epoch and its detail to the sink when it is written, then
 * resets the collectors.
 */
#include "model/assembler_detail.h"

namespace navdigest::assembly {

EpochDetails::EpochDetails(bool signals, bool sky, const Epoch& open_epoch, EpochSink& sink)
    : signals_on_(signals), sky_on_(sky), open_epoch_(open_epoch), sink_(sink)
{
}

void EpochDetails::trk_state_dep_b(const qbp::TrkStateDepB& msg)
{
    if (signals_on_) signals_.trk_state_dep_b(msg);
}

void EpochDetails::trk_state(const qbp::TrkState& msg)
{
    if (signals_on_) signals_.trk_state(msg);
}

void EpochDetails::meas_state(const qbp::MeasState& msg)
{
    if (signals_on_) signals_.meas_state(msg);
}

bool EpochDetails::sv_az_el(const qbp::SvAzEl& msg)
{
    if (!sky_on_) return false;
    sky_.sv_az_el(msg);
    return true;
}

// Every finished epoch teaches the time keeper and stamps the sky view, also
// one that the TOW range keeps from the reports.
void EpochDetails::finish_epoch(const Epoch& epoch, bool write)
{
    const RecordTime time = time_.epoch(epoch);
    if (sky_on_) sky_.stamp(time);
    if (write) {
        // The detail points at the local time and at the collectors' sets, which are valid only
        // during the call.
        const EpochDetail detail{&time, signals_on_ ? &signals_.signals() : nullptr, sky_on_ ? &sky_.sky() : nullptr};
        sink_.epoch_detail(epoch, detail);
    }
    // Cleared only after the sink call, because the detail pointed into it.
    if (signals_on_) signals_.clear();
    if (sky_on_) sky_.next_epoch();
}

void EpochDetails::inertial(const InertialSample& sample)
{
    // open_epoch_ is the assembler's live epoch, so the sample is timed against whatever is being
    // assembled at that moment.
    sink_.inertial_detail(sample, time_.sample(sample, open_epoch_));
}

}  // namespace navdigest::assembly
