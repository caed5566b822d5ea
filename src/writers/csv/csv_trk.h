// Tracking CSV: per epoch the tracked-signal counts and the C/N0 of every
// satellite and band in fixed columns (251 in all).
#pragma once

#include "model/file_report.h"

namespace navdigest {

class TrackingCsvReport : public FileReport {
public:
    void epoch(const Epoch& epoch) override;

private:
    void write_head() override;
};

}  // namespace navdigest
