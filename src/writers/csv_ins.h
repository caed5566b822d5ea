// Inertial CSV: one line per inertial record.
#pragma once

#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

// Writes one line per inertial sample into file_; epochs add nothing to this report.
class InertialCsvReport : public Report {
public:
    bool open(const char* path) override;
    uint32_t streams() const override { return STREAM_INERTIAL; }
    void epoch(const Epoch&) override {}
    void inertial(const InertialSample& sample) override;
    // close, publish and discard pass straight to file_ and return its results.
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    OutputFile file_;
};

}  // namespace navdigest
