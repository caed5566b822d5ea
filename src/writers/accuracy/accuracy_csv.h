// The accuracy CSV ("-accuracy.csv"): one row per epoch that matched the
// reference, the error of the receiver's position (receiver minus truth) in
// the local east/north/up frame at the truth, beside the receiver's own
// error estimates. An empty cell is a value that cannot be computed.
#pragma once

#include "model/accuracy.h"
#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

class AccuracyCsvReport : public Report {
public:
    explicit AccuracyCsvReport(const Reference& reference) : reference_(reference) {}

    bool open(const char* path) override;
    uint32_t streams() const override { return STREAM_TIME; }
    void epoch(const Epoch&) override {}
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    const Reference& reference_;
    size_t cursor_ = 0;
    OutputFile file_;
};

}  // namespace navdigest
