// The accuracy JSON ("-accuracy.json"): the reference, how many epochs
// matched it and why the others did not, and the error figures of all
// matched epochs and of each position mode. A figure that cannot be
// computed is null.
#pragma once

#include <string>

#include "model/accuracy.h"
#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

class AccuracyJsonReport : public Report {
public:
    // headline, when given, gets the figures the batch shows.
    AccuracyJsonReport(const Reference& reference, AccuracyHeadline* headline)
        : reference_(reference), headline_(headline)
    {
    }

    bool open(const char* path) override { return file_.create(path); }
    uint32_t streams() const override { return STREAM_TIME; }
    void epoch(const Epoch&) override {}
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    void finish(const RunSummary& summary) override;
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

    const AccuracyAccumulator& figures() const { return accumulator_; }

private:
    const Reference& reference_;
    AccuracyHeadline* const headline_;
    size_t cursor_ = 0;
    AccuracyAccumulator accumulator_;
    OutputFile file_;
};

// The text of the document.
std::string accuracy_json_text(const Reference& reference, const AccuracyAccumulator& figures);

}  // namespace navdigest
