// Inertial CSV: one line per inertial record.
#pragma once

#include "model/file_report.h"

namespace navdigest {

class InertialCsvReport : public FileReport {
public:
    uint32_t streams() const override { return STREAM_INERTIAL; }
    void epoch(const Epoch&) override {}
    void inertial(const InertialSample& sample) override;

private:
    void write_head() override;
};

}  // namespace navdigest
