// What the epoch assembler gathers beside the epoch record when a report
// asks for it (model/epoch_detail.h): the time of every record, every tracked
// signal and the sky view. Not part of the model's interface; the assembler
// and its tests use it.
#pragma once

#include <cstdint>

#include "model/epoch_detail.h"
#include "model/epoch_sink.h"
#include "model/qbp_records.h"
#include "model/records.h"

namespace navdigest::assembly {

// The time of each finished epoch and inertial line. It carries the last GPS
// week on to the records that have none, and learns GPS - UTC from the
// epochs that have both a GPS and a UTC time.
class TimeKeeper {
public:
    // The time of a finished epoch (dispatched or not); learns from it.
    RecordTime epoch(const Epoch& epoch);
    // The time of an inertial line, from its time of week and the GPS time
    // of the epoch being put together, or else of the epochs before it.
    RecordTime sample(const InertialSample& sample, const Epoch& open_epoch) const;

private:
    void utc_from_gps(RecordTime& time) const;

    // The GPS time of the last epoch with a week and a time of week.
    bool reference_valid_ = false;
    uint32_t reference_week_ = 0;
    uint32_t reference_tow_ms_ = 0;
    // GPS - UTC as the last epoch with both times showed it.
    bool offset_valid_ = false;
    int32_t offset_s_ = 0;
};

// The tracked signals of the epoch being put together.
class SignalCollector {
public:
    void trk_state_dep_b(const qbp::TrkStateDepB& msg);
    void trk_state(const qbp::TrkState& msg);
    void meas_state(const qbp::MeasState& msg);
    const TrackedSignals& signals() const { return set_; }
    // Empties the set for the next epoch.
    void clear();

private:
    static constexpr uint32_t KEYS = 512;
    void add(GnssSystem system, uint8_t code, uint8_t sat, uint8_t glo_slot, float cn0);

    TrackedSignals set_{};
    // 1 + the index into set_.signals by code * KEYS + key, where the key is
    // the satellite number, for GLONASS the slot or 256 + the satellite
    // number when it has no slot.
    uint16_t index_[(GNSS_SIGNAL_CODE_MAX + 1) * KEYS]{};
    // Where each signal of the set is in index_, to clear it.
    uint16_t index_of_[TRACKED_SIGNALS_MAX]{};
};

// The last position of every satellite SV AZ EL has given.
class SkyCollector {
public:
    void sv_az_el(const qbp::SvAzEl& msg);
    // The epoch is finished: what came during it gets its time.
    void stamp(const RecordTime& time);
    const SkyView& sky() const { return sky_; }
    // Before the next epoch: nothing has come during it yet.
    void next_epoch();

private:
    SkyView sky_{};
    // The UTC time of the last epoch that had one.
    bool last_utc_valid_ = false;
    int64_t last_utc_ms_ = 0;
};

// All of it together, for the parts that reports asked for; the inertial
// lines pass through it on their way to the sink to get their time.
class EpochDetails final : public EpochSink {
public:
    // open_epoch is the assembler's epoch being put together.
    EpochDetails(bool signals, bool sky, const Epoch& open_epoch, EpochSink& sink);

    void trk_state_dep_b(const qbp::TrkStateDepB& msg);
    void trk_state(const qbp::TrkState& msg);
    void meas_state(const qbp::MeasState& msg);
    // Returns false when no report asked for the sky.
    bool sv_az_el(const qbp::SvAzEl& msg);
    // The epoch is finished: its time is learnt from, it goes to the sink
    // with its detail when write is set, and the next epoch starts.
    void finish_epoch(const Epoch& epoch, bool write);

    void epoch(const Epoch&) override {}
    void inertial(const InertialSample& sample) override;

private:
    const bool signals_on_;
    const bool sky_on_;
    const Epoch& open_epoch_;
    EpochSink& sink_;
    TimeKeeper time_;
    SignalCollector signals_;
    SkyCollector sky_;
};

}  // namespace navdigest::assembly
