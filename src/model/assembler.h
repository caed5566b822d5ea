// Epoch assembly: merges the decoded records of a log, one by one and in log
// order, into epochs, base positions and inertial lines, and hands each
// finished one to its sink. One assembler per conversion.
#pragma once

#include <cstdint>
#include <memory>

#include "model/epoch_sink.h"
#include "model/options.h"
#include "model/qbp_records.h"
#include "model/records.h"

namespace navdigest {

namespace assembly {
class EpochDetails;
}

class EpochAssembler {
public:
    // Reads the TOW range and the inertial-mode filters of the options.
    EpochAssembler(const Options& options, EpochSink& sink);
    ~EpochAssembler();

    // Gathers the epoch detail that the report streams ask for (STREAM_TIME,
    // STREAM_SIGNALS, STREAM_SKY of model/report.h; none: nothing is
    // gathered) and from now on hands every epoch and inertial line to the
    // sink through epoch_detail() and inertial_detail(). Called once, before
    // the first message.
    void provide(uint32_t streams);

    // Merges one decoded record (model/qbp_records.h) given under its
    // identifier, the message type plus the family tag. Returns whether the
    // identifier is one of the handled types; a handled message may still
    // have been dropped or found unusable.
    bool message(uint32_t gtm_id, const qbp::Record& record);
    // End of the input: hands on the last epoch and the pending inertial line.
    void end();

    // The receiver identity seen so far in this input.
    const ReceiverInfo& receiver() const { return receiver_; }

private:
    void dispatch();
    bool epoch_in_tow_range();
    EpochSink& inertial_sink();
    void repeat_test(uint32_t bit);
    void time_test(uint32_t tow_ms);
    void take_time(uint32_t bit, uint32_t tow_ms);
    bool open_timed(uint32_t bit, bool usable, uint32_t tow_ms);
    bool dropped_by_ins_filter(uint8_t flags) const;

    void on_gps_time(const qbp::GpsTime& m);
    void on_utc_time(const qbp::UtcTime& m);
    void on_dops(const qbp::Dops& m);
    void on_pos_lla(const qbp::PosLla& m);
    void on_baseline_ned(const qbp::VecNed& m);
    void on_vel_ned(const qbp::VecNed& m);
    void on_baseline_hdg(const qbp::BaselineHdg& m);
    void on_corr_age(const qbp::CorrAge& m);
    void on_orient_euler(const qbp::OrientEuler& m);
    void on_base_pos_ecef(const qbp::BasePosEcef& m);
    void on_setting(const qbp::Settings& m);

    const TowRange tow_range_;
    const bool ignore_ins_cleared_;
    const bool ignore_ins_set_;
    EpochSink& sink_;
    Epoch epoch_{};
    InertialSample inertial_{};
    ReceiverInfo receiver_{};
    // Verdict of the TOW range for the last epoch that had a time of week.
    bool epoch_in_tow_range_ = false;
    // Only when a report asked for the epoch detail.
    std::unique_ptr<assembly::EpochDetails> details_;
};

}  // namespace navdigest
