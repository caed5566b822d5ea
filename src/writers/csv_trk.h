// Tracking CSV: per epoch the tracked-signal counts and the C/N0 of every
// satellite and band in fixed columns (251 in all).
#pragma once

#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

class TrackingCsvReport : public Report {
public:
    bool open(const char* path) override;
    void epoch(const Epoch& epoch) override;
    int close() override { return file_.close(); }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

private:
    OutputFile file_;
};

}  // namespace navdigest
