// Gnuplot scripts that plot the tracking CSV: signals per band, and C/N0 per
// constellation for every constellation that the epochs showed tracked. Made
// at the end of a conversion that was not stopped, from the tracking CSV's
// path without ".csv" (it ends in "-trk").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

class TrackingPlots : public Report {
public:
    TrackingPlots(const Options& options, const char* input_path);

    // Writes the scripts for the constellations the epochs showed.
    bool open(const char* trk_base) override { return write(trk_base, constellation_mask_); }
    // Gathers the constellations to make scripts for.
    void epoch(const Epoch& epoch) override { constellation_mask_ |= tracked_constellations(epoch); }
    int close() override;
    int publish() override;
    void discard() override;
    std::string failure() const override;

    uint32_t constellation_mask() const { return constellation_mask_; }
    // Writes the signals script and one script per constellation of the
    // mask (system_bit of util/gnss_signals.h), each closed when written; false when one
    // cannot be created.
    bool write(const char* trk_base, uint32_t constellation_mask);

private:
    OutputFile* create_script(const char* trk_base, const char* suffix);
    void write_signals_script(OutputFile& file, const char* base);
    void write_constellation_script(OutputFile& file, size_t row, const char* base);

    const std::string title_;
    const std::string input_path_;
    uint32_t constellation_mask_ = 0;
    // One file per script, the one that could not be created included.
    std::vector<std::unique_ptr<OutputFile>> scripts_;
    std::string too_long_;  // a script path that would not fit
};

}  // namespace navdigest
